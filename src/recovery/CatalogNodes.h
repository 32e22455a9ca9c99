#pragma once

#include "BTNodeDescriptor_.h"
#include "BTNodeView.h"
#include "HfsReadResult.h"

#include <cstdint>
#include <functional>
#include <vector>

class Volume;

// The catalog file of a Volume as its HFS+ steps read it: node by node through catalogExt
// (catNodeSize sectors each), and the node tests of the walks and searches. Node tests
// refuse a node whose record count does not fit it.
class CatalogNodes {
public:
    // Bytes of one node; 0 while no catalog header was read.
    static size_t nodeBytes(const Volume& volume);
    // Whole nodes of the catalog file, extent by extent rounded down, and no more than the
    // volume can hold.
    static uint64_t nodeCount(const Volume& volume);

    // Reads node n into buffer (resized to nodeBytes): Ok; Corrupt when the node lies
    // beyond the catalog file or no catalog header was read (nothing is read then);
    // ReadFailed. Unless Ok the buffer is zero-filled: no earlier node's bytes remain to be
    // taken for this one.
    static HfsReadResult readNode(const Volume& volume, uint32_t node, std::vector<uint8_t>& buffer);
    static HfsReadResult readNodeAtSector(const Volume& volume, uint64_t sector, std::vector<uint8_t>& buffer);

    // Calls visit(k, sector) for the nodes of the catalog file in file order, node k at its
    // extent's first sector + its place in the extent × catNodeSize, up to nodeCount; stops
    // when visit returns false or the stop request is set.
    static void forEachNode(const Volume& volume, const std::function<bool(uint32_t, uint64_t)>& visit);

    // Height 1 and kind leaf.
    static bool verifyLeafNodeDesc(const BTNodeDescriptor_& desc);
    // A leaf of the searches: height 1, kind leaf, at least one record, record 0 at byte 14.
    static bool isLeafNode(const BTNodeView& node);
    // An index node at the height: kind index, at least one record, record 0 at byte 14.
    static bool isIndexNode(const BTNodeView& node, unsigned height);
};
