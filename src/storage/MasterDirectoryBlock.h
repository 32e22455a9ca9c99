#pragma once

#include "HFSExtentDecriptor.h"

#include <cstddef>
#include <cstdint>

// The master directory block of a plain HFS volume, 162 bytes at byte 1024. An HFS+
// volume wrapped in one is named by drEmbedSigWord and drEmbedExtent. Packed: the disk
// layout puts 32-bit fields at odd half-word offsets. drFndrInfo stays as read.
struct __attribute__((packed)) MasterDirectoryBlock {
    uint16_t drSigWord;  // 0x4244 "BD"
    uint32_t drCrDate;
    uint32_t drLsMod;
    uint16_t drAtrb;
    uint16_t drNmFls;
    uint16_t drVBMSt;
    uint16_t drAllocPtr;
    uint16_t drNmAlBlks;
    uint32_t drAlBlkSiz;  // bytes per allocation block
    uint32_t drClpSiz;
    uint16_t drAlBlSt;    // first allocation block, in 512-byte units
    uint32_t drNxtCNID;
    uint16_t drFreeBks;
    uint8_t nameLength;
    uint8_t drVN[27];
    uint32_t drVolBkUp;
    uint16_t drVSeqNum;
    uint32_t drWrCnt;
    uint32_t drXTClpSiz;
    uint32_t drCTClpSiz;
    uint16_t drNmRtDirs;
    uint32_t drFilCnt;
    uint32_t drDirCnt;
    uint32_t drFndrInfo[8];
    uint16_t drEmbedSigWord;  // "H+" or "HX" when an HFS+ volume is embedded
    HFSExtentDecriptor drEmbedExtent;
    uint32_t drXTFlSize;
    ExtentDataRecord drXTExtRec;
    uint32_t drCTFlSize;
    ExtentDataRecord drCTExtRec;
};
static_assert(sizeof(MasterDirectoryBlock) == 162);
static_assert(offsetof(MasterDirectoryBlock, drAlBlSt) == 28);
static_assert(offsetof(MasterDirectoryBlock, drVolBkUp) == 64);
static_assert(offsetof(MasterDirectoryBlock, drFndrInfo) == 92);
static_assert(offsetof(MasterDirectoryBlock, drEmbedExtent) == 126);
static_assert(offsetof(MasterDirectoryBlock, drCTExtRec) == 150);

inline constexpr uint16_t kHFSSigWord = 0x4244; // "BD"
