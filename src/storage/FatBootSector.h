#pragma once

#include <cstdint>
#include <span>
#include <string>

// The fields of a FAT boot sector that tell FAT12, FAT16 and FAT32 apart, read from the
// first sector of a volume (little-endian; bytes past the buffer read as 0).
struct FatBootSector {
    uint32_t bytesPerSector = 0;
    uint32_t sectorsPerCluster = 0;
    uint32_t reservedSectors = 0;
    uint32_t numberOfFATs = 0;
    uint32_t rootEntries = 0;
    uint32_t totalSectors16 = 0;
    uint32_t fatSize16 = 0;
    uint32_t totalSectors32 = 0;
    uint32_t fatSize32 = 0;
    uint32_t mediaDescriptor = 0;
    uint32_t rootCluster = 0; // FAT32 layout only

    static FatBootSector read(std::span<const uint8_t> sector);

    // "FAT12", "FAT16" or "FAT32" by the cluster count; "-" when bytes per sector or sectors
    // per cluster is 0, or when the reserved sectors, FATs and root folder leave no data
    // sectors.
    std::string fatType() const;
};
