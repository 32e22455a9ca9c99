#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct NewDir;

// The device reads by which saving and preview take a recovered file's data from its
// extents. Extents come in list order; within an extent of n blocks, groups of 8 blocks are
// one read each and the remaining n mod 8 blocks one more read; in the last extent those
// remaining blocks, and the last group of 8 when n is a multiple of 8, are read one block per
// read. A file of exactly one extent (a carved file) is read for the blocks its size needs,
// whatever the extent's count says. Reads end once they cover the file's size: nothing after
// the read that reaches it is read. Block b of the extents lies at sector firstSector + b ×
// sectorsPerBlock. Plain data and pure functions; any thread.
class ExtentReadPattern {
public:
    struct Read {
        uint64_t sector = 0;
        uint64_t sectors = 0;
        bool operator==(const Read&) const = default;
    };

    // What the reads need of a file node: a copy, so that the reading never touches the tree.
    struct File {
        uint64_t fileSize = 0;
        uint64_t firstSector = 0; // the volume's first device sector + the node's blocksStartsAtSector
        uint32_t sectorsPerBlock = 0;
        std::vector<std::pair<uint32_t, uint32_t>> extents; // start block, block count

        // At most dataExtCount extents of the node's list.
        static File of(const NewDir& node, uint64_t volumeStart);
    };

    // Calls read for each read in order, until the reads cover the file's size (bytesPerSector
    // bytes a sector), the extents end, or read answers false. False when read stopped it or a
    // position does not fit in 64 bits (that read is not made).
    static bool forEach(const File& file, uint32_t bytesPerSector, const std::function<bool(const Read&)>& read);
    // Every read of the file, in order.
    static std::vector<Read> reads(const File& file, uint32_t bytesPerSector);

    // The blocks a size needs: size / blockBytes rounded up; 0 without a block size.
    static uint64_t blocksFor(uint64_t size, uint64_t blockBytes);
};
