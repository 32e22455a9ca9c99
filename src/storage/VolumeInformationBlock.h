#pragma once

#include "HFSPlusForkData_.h"

#include <cstddef>
#include <cstdint>

// The HFS+/HFSX volume header, 512 bytes at byte 1024 of the volume (the alternate copy
// lies 1024 bytes before its end). Read in disk order and converted in place; finderInfo
// stays as read.
struct VolumeInformationBlock {
    uint16_t signature;  // 0x482B "H+" or 0x4858 "HX"
    uint16_t version;
    uint32_t attributes;
    uint32_t lastMountedVersion;
    uint32_t journalInfoBlock;
    uint32_t createDate;  // the identity of a volume to the lost-volume search
    uint32_t modifyDate;
    uint32_t backupDate;
    uint32_t checkedDate;
    uint32_t fileCount;
    uint32_t folderCount;
    uint32_t blockSize;  // bytes per allocation block
    uint32_t totalBlocks;
    uint32_t freeBlocks;
    uint32_t nextAllocation;
    uint32_t rsrcClumpSize;
    uint32_t dataClumpSize;
    uint32_t nextCatalogID;
    uint32_t writeCount;
    uint64_t encodingsBitmap;
    uint8_t finderInfo[32];
    HFSPlusForkData_ allocationFile;
    HFSPlusForkData_ extentsFile;
    HFSPlusForkData_ catalogFile;
    HFSPlusForkData_ attributesFile;
    HFSPlusForkData_ startupFile;
};
static_assert(sizeof(VolumeInformationBlock) == 512);
static_assert(offsetof(VolumeInformationBlock, blockSize) == 40);
static_assert(offsetof(VolumeInformationBlock, encodingsBitmap) == 72);
static_assert(offsetof(VolumeInformationBlock, allocationFile) == 112);
static_assert(offsetof(VolumeInformationBlock, catalogFile) == 272);
static_assert(offsetof(VolumeInformationBlock, startupFile) == 432);

// Signatures and attribute bits, compared after conversion.
inline constexpr uint16_t kHFSPlusSigWord = 0x482B; // "H+"
inline constexpr uint16_t kHFSXSigWord = 0x4858;    // "HX"
inline constexpr uint32_t kHFSVolumeUnmountedBit = 1u << 8;
inline constexpr uint32_t kHFSVolumeJournaledBit = 1u << 13;
