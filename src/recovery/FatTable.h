#pragma once

#include "FatGeometry.h"

#include <cstdint>
#include <optional>
#include <vector>

class DMedia;

// The first FAT of a volume, read through the device's scan read a window at a time: entries
// that lie in the window last read cost no read. A window that could not be read is never
// taken from an earlier one: its entries are unreadable until another window is read. Used
// by one thread; the device must outlive it.
class FatTable {
public:
    // A cluster chain: the clusters that follow the first, in chain order, and the value that
    // closed it (an end mark met, or the geometry's end value).
    struct Chain {
        std::vector<uint32_t> clusters;
        uint32_t endValue = 0;
    };

    // volumeStart: the device sector of the volume's boot sector. windowBytes is rounded to
    // whole sectors, two at least so that a FAT12 entry across a sector's end is whole.
    FatTable(const DMedia& device, uint64_t volumeStart, const FatGeometry& geometry, uint32_t windowBytes = 8192);

    // The entry of a cluster of the volume; nullopt when the cluster is not one or the FAT
    // could not be read there.
    std::optional<uint32_t> entry(uint32_t cluster);

    // The chain from first: it ends at a free entry (0), an end mark, a value that is no
    // cluster of the volume, after limit clusters, at the device's stop request (closed with
    // 0x0FFFFFFF) and, with stopAtLoop, before a cluster it already holds. A first cluster
    // that is no cluster of the volume gives an empty chain closed with 0x0FFFFFFF. nullopt
    // when a FAT read failed.
    std::optional<Chain> chain(uint32_t first, uint64_t limit, bool stopAtLoop);

    const FatGeometry& geometry() const { return geometry_; }
    // Reads made so far (for the tests of the window).
    uint64_t reads() const { return reads_; }

private:
    bool load(uint64_t byteOffset);

    const DMedia& device_;
    uint64_t fatStart_;
    FatGeometry geometry_;
    uint32_t windowSectors_;
    std::vector<uint8_t> window_;
    // The FAT bytes [windowStart_, windowEnd_) are in window_ when windowRead_, else they are
    // the ones that could not be read.
    uint64_t windowStart_ = 0;
    uint64_t windowEnd_ = 0;
    bool windowRead_ = false;
    uint64_t reads_ = 0;
};
