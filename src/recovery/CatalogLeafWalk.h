#pragma once

#include "BTNodeView.h"
#include "CatalogLeafRecord.h"

#include <cstdint>
#include <functional>

class Volume;

// The walk over the catalog's leaf nodes that the normal scan and the deleted-file scan's
// live-file index share: from firstLeafNode along the forward links; when the chain ends
// early (fewer records seen than twice leafRecords) or breaks, on with the entries of
// leafNodePointerArray, then, in total mode, of leafNodePointerTotalArray.
//
// A leaf is read at most once (btreeForUsedCatNodeSector): one met again is passed over, and
// the walk goes on with the lists, so a chain that loops or breaks costs nothing the lists can
// give back; the walk ends when they are used up. A node that cannot be read, fails the leaf
// test or holds more records than fit is skipped and its forward link not trusted. The stop
// request ends the walk after the current node.
class CatalogLeafWalk {
public:
    using Visit = std::function<void(const BTNodeView& node, CatalogLeafRecord::Mode mode)>;

    explicit CatalogLeafWalk(Volume& volume) : v_(volume) {}

    void run(const Visit& visit);

    // The numRecords of the leaves handed on so far, and before the current one.
    uint64_t recordsSeen() const { return recordsSeen_; }
    uint64_t recordsBeforeNode() const { return recordsBeforeNode_; }

private:
    Volume& v_;
    uint64_t recordsSeen_ = 0;
    uint64_t recordsBeforeNode_ = 0;
};
