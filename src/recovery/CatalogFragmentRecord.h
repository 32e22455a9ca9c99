#pragma once

#include "BTNodeView.h"
#include "CatalogLeafRecord.h"

#include <cstdint>

// A folder or file record of a catalog leaf node found by its last sector somewhere on a
// volume (docs/formats/hfsplus.md, "The catalog-fragment search") or in the journal ("The
// deleted-file scan"). Such a node may be a stale copy, half overwritten, so every offset
// and length is checked against the node before it is used, and only the offsets in the
// node's last sector are trusted. A check that shows the node's layout can no longer be
// trusted ends the node (End); one that only spoils this record goes on with the next (Next).
class CatalogFragmentRecord {
public:
    enum class Verdict { Take, Next, End };

    // Record index of node into out when Take. A file's fork sizes are checked against
    // bounds; its extents are left to the maker of its node.
    static Verdict read(const BTNodeView& node, uint16_t index, const CatalogLeafRecord::Bounds& bounds,
        CatalogLeafRecord& out);
    // The same for a journal copy, with the deleted-file scan's rules: a key length outside
    // 6 to 516 or a name past 255 units ends the node, a file without one of its dates is
    // passed over, and the forks are not held to the volume's size.
    static Verdict readJournalCopy(const BTNodeView& node, uint16_t index, const CatalogLeafRecord::Bounds& bounds,
        CatalogLeafRecord& out);

private:
    static Verdict read(const BTNodeView& node, uint16_t index, const CatalogLeafRecord::Bounds& bounds, bool journal,
        CatalogLeafRecord& out);
};
