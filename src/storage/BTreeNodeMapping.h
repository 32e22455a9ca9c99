#pragma once

#include <cstdint>
#include <span>

// Where node n of a B-tree file lies on the device, given the file's extents (any type
// with startBlock and blockCount). The extents are walked in order: a node inside one
// gives its first sector; otherwise the extent's whole nodes are counted off. The list
// ends at the first extent whose startBlock is 0. All products are formed in 64 bits.
class BTreeNodeMapping {
public:
    // 0 when the node lies beyond the extents, or when a node or block is 0 sectors long
    // (a size that divided to 0 is no geometry to map through).
    template <class Run>
    static uint64_t nodeToSector(uint32_t node, int32_t nodeSectors, int32_t sectorsPerBlock, uint64_t volumeStart,
        std::span<const Run> extents)
    {
        if (nodeSectors <= 0 || sectorsPerBlock <= 0)
            return 0;
        uint64_t n = node;
        for (const Run& e : extents) {
            if (e.startBlock == 0)
                break;
            uint64_t length = uint64_t(e.blockCount) * uint64_t(sectorsPerBlock);
            if (n * uint64_t(nodeSectors) < length)
                return volumeStart + uint64_t(e.startBlock) * uint64_t(sectorsPerBlock) + n * uint64_t(nodeSectors);
            n -= length / uint64_t(nodeSectors);
        }
        return 0;
    }
};
