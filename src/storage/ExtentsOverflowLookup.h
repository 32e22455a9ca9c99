#pragma once

#include "HFSPlusExtentDescriptor_.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// The search of the extents-overflow B-tree for a fork's extents from a file block on:
// a descent from the root to the leaf whose keys cover (file, fork, block), then a walk
// along the leaves that collects one extent record after another until the fork's total
// is reached. Shared by DMedia and Volume, which supply the node reads.
//
// Damaged trees end the search: the descent stops after the tree's depth (the root's
// height, at most kMaximumDepth levels) and at a node it has already passed; the leaf walk
// stops at a leaf it has already left. Records are read only through BTNodeView.
class ExtentsOverflowLookup {
public:
    static constexpr unsigned kMaximumDepth = 16;

    // Reads node number n of the extents-overflow file into the buffer (nodeBytes long);
    // a failed read leaves zeros, which fail every kind test.
    using ReadNode = std::function<void(uint32_t node, std::span<uint8_t> into)>;
    // Polled before each node read (may be empty).
    using StopRequested = std::function<bool()>;

    // nullopt when rootNode is 0 or a stop arrives during the descent; else the extents
    // in file order (a stop during the leaf walk keeps those found so far). Descriptors
    // are in host order.
    static std::optional<std::vector<HFSPlusExtentDescriptor_>> extentsFor(uint32_t rootNode, size_t nodeBytes,
        uint32_t fileID, uint8_t forkType, uint32_t startBlock, uint32_t totalBlocks, const ReadNode& read,
        const StopRequested& stop = {});
};
