#pragma once

#include <cstddef>
#include <cstdint>

// The HFS master directory block (162 bytes at byte 1024 of an HFS volume). An HFS volume
// whose drEmbedSigWord is "H+" or "HX" is a wrapper around an HFS+ volume that occupies
// drEmbedExtent, counted in drAlBlkSiz blocks from drAlBlSt (512-byte units).
#pragma pack(push, 1)

struct HFSExtentDecriptor {
    uint16_t xdrStABN;
    uint16_t xdrNumABlks;
};

struct ExtentDataRecord {
    HFSExtentDecriptor extents[3];
};

struct MasterDirectoryBlock {
    uint16_t drSigWord;
    uint32_t drCrDate;
    uint32_t drLsMod;
    uint16_t drAtrb;
    uint16_t drNmFls;
    uint16_t drVBMSt;
    uint16_t drAllocPtr;
    uint16_t drNmAlBlks;
    uint32_t drAlBlkSiz;
    uint32_t drClpSiz;
    uint16_t drAlBlSt;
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
    uint16_t drEmbedSigWord;
    HFSExtentDecriptor drEmbedExtent;
    uint32_t drXTFlSize;
    ExtentDataRecord drXTExtRec;
    uint32_t drCTFlSize;
    ExtentDataRecord drCTExtRec;
};

#pragma pack(pop)

static_assert(sizeof(HFSExtentDecriptor) == 4);
static_assert(sizeof(ExtentDataRecord) == 12);
static_assert(sizeof(MasterDirectoryBlock) == 162);
static_assert(offsetof(MasterDirectoryBlock, drAlBlSt) == 28);
static_assert(offsetof(MasterDirectoryBlock, drVolBkUp) == 64);
static_assert(offsetof(MasterDirectoryBlock, drEmbedSigWord) == 124);
static_assert(offsetof(MasterDirectoryBlock, drCTExtRec) == 150);

inline constexpr uint16_t kHFSSigWord = 0x4244; // "BD"
