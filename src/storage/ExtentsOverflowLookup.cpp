/*
 * Collects a fork's further extents from HFS+ B-tree nodes that are all read into one buffer, so
 * each load replaces the node that the view showed before. The index nodes lead to a starting
 * leaf; from there each record's block counts yield the start block that the next record's key
 * must have. Sets of visited nodes keep both walks finite on a tree that loops.
 */
#include "ExtentsOverflowLookup.h"

#include "BTNodeView.h"
#include "ForkExtents.h"

#include <set>
#include <tuple>

namespace {

bool keyAfter(const HFSPlusExtentKey_& k, uint32_t fileID, uint8_t forkType, uint64_t startBlock)
{
    // Compared in the tree's key order: file, then fork, then block. Key (20, 0, 8) is not after
    // (20, 0, 10), but (21, 0, 0) is.
    return std::tuple<uint32_t, uint8_t, uint64_t>(k.fileID, k.forkType, k.startBlock)
        > std::tuple<uint32_t, uint8_t, uint64_t>(fileID, forkType, startBlock);
}

} // namespace

ExtentsOverflowLookup::Result ExtentsOverflowLookup::extentsFor(uint32_t rootNode, size_t nodeBytes,
    uint32_t fileID, uint8_t forkType, uint32_t startBlock, uint32_t totalBlocks, const ReadNode& read,
    const StopRequested& stop)
{
    Result out;
    if (rootNode == 0 || nodeBytes == 0)
        return out;
    std::vector<uint8_t> buffer(nodeBytes, 0);
    BTNodeView node(buffer);
    auto load = [&](uint32_t n) {
        std::fill(buffer.begin(), buffer.end(), 0);
        return read(n, buffer);
    };
    auto stopped = [&] { return stop && stop(); };
    auto end = [&out](HfsReadResult why) {
        out.result = why;
        return out;
    };
    auto endDescent = [&out](HfsReadResult why) {
        out.extents.clear();
        out.result = why;
        return out;
    };

    // Descent through the index nodes.
    if (stopped())
        return endDescent(HfsReadResult::Stopped);
    uint32_t current = rootNode;
    if (HfsReadResult r = load(current); r != HfsReadResult::Ok)
        return end(r);
    // Read now, while the root is in the buffer. An index root implies at least two levels, so a
    // smaller height is not believed and the fixed limit applies.
    unsigned depth = node.descriptor().height;
    if (depth < 2 || depth > kMaximumDepth)
        depth = kMaximumDepth;
    std::set<uint32_t> passed;
    for (unsigned level = 1; node.descriptor().kind == kBTIndexNode; ++level) {
        // With depth 3, levels 1 and 2 may be index nodes; a third one is Corrupt.
        if (level >= depth || !passed.insert(current).second)
            return end(HfsReadResult::Corrupt);
        uint16_t count = node.recordCount().value_or(0);
        std::optional<uint32_t> child;
        // From the back, the first key not after the target marks the subtree that covers it: of
        // keys 8, 24 and 60, block 30 takes the child of 24.
        for (int i = int(count) - 1; i >= 0 && !child; --i) {
            std::optional<HFSPlusExtentKey_> key = node.extentKey(uint16_t(i));
            if (key && !keyAfter(*key, fileID, forkType, startBlock))
                child = node.extentIndexChild(uint16_t(i));
        }
        if (!child)
            return end(HfsReadResult::Corrupt);
        if (stopped())
            return endDescent(HfsReadResult::Stopped);
        current = *child;
        // Node 0 is the tree's header node and cannot be a child. The loop is left first so that a
        // pending stop is still reported ahead of Corrupt.
        if (current == 0)
            break;
        if (HfsReadResult r = load(current); r != HfsReadResult::Ok)
            return end(r);
    }
    if (stopped())
        return endDescent(HfsReadResult::Stopped);
    if (current == 0)
        return end(HfsReadResult::Corrupt);

    // Leaf walk: one record after another whose key starts where the last one ended.
    uint64_t block = startBlock;
    std::set<uint32_t> left;
    // First record still open in this leaf. Without it, a record that adds no blocks would be
    // found again forever.
    uint16_t bound = 0;
    while (true) {
        BTNodeDescriptor_ desc = node.descriptor();
        uint32_t next = desc.fLink;
        if (desc.kind == kBTLeafNode) {
            uint16_t count = node.recordCount().value_or(0);
            std::optional<uint16_t> hit;
            // Unlike the descent, this needs the exact key. After a record for block 8 with runs
            // of 10 and 6 blocks, only a key starting at 24 will do.
            for (int i = int(count) - 1; i >= int(bound) && !hit; --i) {
                std::optional<HFSPlusExtentKey_> key = node.extentKey(uint16_t(i));
                if (key && key->fileID == fileID && key->forkType == forkType && key->startBlock == block)
                    hit = uint16_t(i);
            }
            HFSPlusExtentRecord_ record{};
            if (!hit || !node.extentRecord(*hit, record))
                return end(HfsReadResult::Corrupt);
            for (const HFSPlusExtentDescriptor_& d : ForkExtents::beforeZeroStart(record)) {
                out.extents.emplace_back(d.startBlock, d.blockCount);
                block += d.blockCount;
            }
            if (block >= totalBlocks)
                return end(HfsReadResult::Ok);
            if (*hit + 1 < count) {
                bound = uint16_t(*hit + 1);
                continue;
            }
        }
        bound = 0;
        // The current leaf is entered before next is looked up, so a leaf linking to itself is
        // caught too.
        if (next == 0 || !left.insert(current).second || left.count(next))
            return end(HfsReadResult::Corrupt);
        if (stopped())
            return end(HfsReadResult::Stopped);
        current = next;
        if (HfsReadResult r = load(current); r != HfsReadResult::Ok)
            return end(r);
    }
}
