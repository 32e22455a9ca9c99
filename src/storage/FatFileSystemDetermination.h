#pragma once

#include <cstdint>
#include <span>
#include <string>

// Tells FAT12, FAT16 and FAT32 apart by the cluster count that the boot sector's fields
// give (little-endian fields of a volume's first sector; bytes past the span read as 0).
class FatFileSystemDetermination {
public:
    // "FAT12" (fewer than 4085 clusters), "FAT16" (fewer than 65525) or "FAT32"; "-" when
    // bytes per sector or sectors per cluster is 0, or when the reserved sectors, the FATs
    // and the root folder leave no data sectors.
    static std::string fatFileSystemDetermination(std::span<const uint8_t> bootSector);
};
