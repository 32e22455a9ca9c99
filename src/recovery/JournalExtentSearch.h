#pragma once

#include "RemainingTimeEstimate.h"

#include <cstdint>
#include <span>

class Volume;
struct NewDir;

// The journal search for extra extents of the deleted-file scan: every sector of the journal
// is tested, in order, for the first sector of an extents-overflow leaf node copy (kind leaf,
// height 1, records, reserved 0, the first two keys 10 bytes long). Each data-fork record of
// such a copy for a file of btree whose extents do not cover its size yet either continues
// the file's extents (its startBlock is the file's block count) or, when it begins further
// on, is kept on the file as a fragment for ExtentFragmentJoin. A copy is read as one node of
// the extents-overflow tree (one allocation block while no node size is known), inside the
// journal and wrapped at its end, and the search goes on after it. Scan thread; the Volume's
// searchJournalForExtraExtents forwards here.
class JournalExtentSearch {
public:
    explicit JournalExtentSearch(Volume& volume) : v_(volume) {}

    void searchJournalForExtraExtents();

private:
    // The node's records at 76-byte steps from byte 14, while a 10-byte key follows.
    void takeNode(std::span<const uint8_t> node);
    void takeRecord(const uint8_t* record);

    Volume& v_;
    RemainingTimeEstimate estimate_;
};
