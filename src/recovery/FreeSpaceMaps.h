#pragma once

#include "FatTable.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class Volume;

// Which of forty allocation units from a first one are in use, for the raw search of a
// volume's free space: an HFS+ volume answers from its allocation bitmap, a FAT volume from
// its first FAT. Flag i stands for unit first + i: 1 in use, 0 free; the caller presets all
// forty to 1, and a unit that is no unit of the volume keeps its flag. A bitmap block or FAT
// window that cannot be read counts as free, so the search still looks there; the first
// such failure of a scan is logged. The maps keep the last bitmap block and FAT window
// read, so a run of windows reads each once. Held by the Volume, used on its scan thread.
class FreeSpaceMaps {
public:
    FreeSpaceMaps() = default;
    FreeSpaceMaps(const FreeSpaceMaps&) = delete;
    FreeSpaceMaps& operator=(const FreeSpaceMaps&) = delete;

    // HFS+: the bitmap of allocationExt (filled by checkAllocationFile); blocks from
    // totalBlocks on, and past the bitmap's extents, keep their flags.
    void get40BlocksUsedStatusFromBlock(const Volume& volume, uint32_t block, std::span<uint8_t, 40> boolArray);
    // FAT: cluster c's entry is non-zero. Needs the geometry of a passed boot-sector check;
    // when the Volume has none (a resumed search skips the FAT scan), the check runs once
    // here, and when it fails every cluster counts as free.
    void get40BlocksUsedStatusOfFATFromBlock(Volume& volume, uint32_t cluster, std::span<uint8_t, 40> boolArray);
    // The allocation-file block that holds block's bit, and the bit's index in it; nullopt
    // when the block lies past the bitmap's extents.
    static std::optional<uint32_t> getAllocationBlockForBlock(const Volume& volume, uint32_t block,
        uint32_t& returnedBitIndex);

private:
    // Bitmap block q (the q-th block of the allocation file) into bitmap_: false when it
    // lies past the extents; a failed read leaves it unreadable.
    bool loadBitmapBlock(const Volume& volume, uint64_t q);
    void logFailureOnce(const Volume& volume, const char* what);

    std::optional<uint64_t> bitmapBlock_;
    bool bitmapRead_ = false;
    std::vector<uint8_t> bitmap_;
    std::unique_ptr<FatTable> fat_;
    bool fatGeometryMissing_ = false;
    bool failureLogged_ = false;
};
