#pragma once

#include "CatalogLeafRecord.h"
#include "CatalogLeafWalk.h"
#include "RemainingTimeEstimate.h"

#include <cstdint>

class BTNodeView;
class Volume;

// The first part of the deleted-file scan: every file the live catalog lists, by identifier,
// in btreeNormalScan, so that the journal search can tell a journal copy of a live file from
// a deleted one. The leaves are walked as the normal scan walks them (CatalogLeafWalk) and
// each file record is taken with the same checks and the same extents rule; folder and
// thread records make nothing. The nodes are in no folder and change no counter of the
// Volume; a second record under an identifier already indexed is freed. Scan thread; the
// Volume's operations of the same names forward here.
class LiveFileIndex {
public:
    explicit LiveFileIndex(Volume& volume);

    // The node searches the walk may fall back on, then the index when the catalog has a
    // first leaf and a node size, each with sleep prevention around it.
    void startMakingTreeDeletedFileScan();
    // The index between the controller's tick set-up and its end. Always true.
    bool makeTreeDeletedFileScan();
    // The walk with its progress. Always true.
    bool readFilesAndFoldersDeletedFileScan();

private:
    void processLeaf(const BTNodeView& node, CatalogLeafRecord::Mode mode);
    void indexedProgress();

    Volume& v_;
    CatalogLeafRecord::Bounds bounds_;
    RemainingTimeEstimate estimate_;
    CatalogLeafWalk walk_{v_};
    uint64_t examined_ = 0;
};
