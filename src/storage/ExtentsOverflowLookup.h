#pragma once

#include "Extent.h"
#include "HfsReadResult.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// The search of the extents-overflow B-tree for a fork's extents from a file block on:
// a descent from the root to the leaf whose keys cover (file, fork, block), then a walk
// along the leaves that collects one extent record after another until the fork's total
// is reached. DMedia::extentsForID supplies the node reads and the stop request.
//
// Damaged trees end the search: the descent stops after the tree's depth (the root's
// height, at most kMaximumDepth levels) and at a node it has already passed; the leaf walk
// stops at a leaf it has already left. Records are read only through BTNodeView.
class ExtentsOverflowLookup {
public:
    static constexpr unsigned kMaximumDepth = 16;

    // Ok when the fork's total was reached; otherwise why the search ended: Corrupt (no
    // tree, or it holds no record where the next extents should be), ReadFailed (a node
    // could not be read), Stopped. extents holds what was found before the end, in file
    // order (nothing when the stop came during the descent).
    struct Result {
        HfsReadResult result = HfsReadResult::Corrupt;
        std::vector<Extent> extents;
        bool operator==(const Result&) const = default;
    };

    // Reads node number n of the extents-overflow file into the buffer (nodeBytes long,
    // zero-filled): Ok, Corrupt for a node outside the file (nothing is read), ReadFailed.
    using ReadNode = std::function<HfsReadResult(uint32_t node, std::span<uint8_t> into)>;
    // Polled before each node read (may be empty).
    using StopRequested = std::function<bool()>;

    static Result extentsFor(uint32_t rootNode, size_t nodeBytes, uint32_t fileID, uint8_t forkType,
        uint32_t startBlock, uint32_t totalBlocks, const ReadNode& read, const StopRequested& stop = {});
};
