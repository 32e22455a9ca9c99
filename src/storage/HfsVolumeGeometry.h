#pragma once

#include "BTHeaderRecord.h"
#include "Extent.h"
#include "HfsReadResult.h"

#include <cstdint>
#include <vector>

class DMedia;

// The geometry of the HFS+ volume a DMedia examines, read from its volume header (vib, in
// host order, with HPlusVolStart and u32BytesInSector) and from the header nodes of its two
// B-trees: blockSize; extentsExt with extNodeSize and extRootNode; catalogExt, overflow
// extents included, with catNodeSize, catRootNode and firstLeafNode. The one reader of these
// for every step that examines a volume: the partition naming (HfsPlusVolumeName), the
// found-volume verification (FoundVolumeVerifier) and a scan's header checks
// (HfsHeaderChecks), each adding its own step between the reader's. Runs on the caller's
// thread; the extent lists are replaced, never appended to.
//
// The header's extent lists keep every extent whose startBlock is not 0
// (ForkExtents::withNonZeroStart). Node sizes must be powers of two from 512 to 32768 bytes
// and at least a sector, and a block at least a sector: no step runs on a geometry of 0
// sectors.
class HfsVolumeGeometry {
public:
    // A tree's header record, when result is Ok.
    struct TreeHeader {
        HfsReadResult result = HfsReadResult::Corrupt;
        BTHeaderRecord header{};
    };

    explicit HfsVolumeGeometry(DMedia& media) : m_(media) {}

    // Forgets the last volume's trees: both extent lists emptied, node sizes and node
    // numbers 0, so that a header that cannot be read leaves nothing of another volume.
    void clear();
    // blockSize = the header's block size in sectors; false (blockSize 0) when the sector
    // size is not one the reads take or the block is smaller than a sector.
    bool takeBlockSize();
    // extentsExt from the header's extents-file fork, and its header node: extNodeSize and
    // extRootNode, which stay as they were unless it reads as Ok. Corrupt, with nothing
    // read, when the fork lists no extent.
    TreeHeader readExtentsHeader();
    // catalogExt from the header's catalog-file fork, then, when those fall short of the
    // fork's blocks, the overflow extents of file 4 (extentsForID: none while extRootNode is
    // 0). The lookup's result; Ok when none was needed.
    HfsReadResult takeCatalogExtents();
    // The catalog's header node at the first extent of catalogExt: catNodeSize, catRootNode
    // and firstLeafNode, which stay as they were unless it reads as Ok. Corrupt when
    // catalogExt is empty.
    TreeHeader readCatalogHeader();

    // The header record of the B-tree whose file begins at allocation block block: Ok when
    // the first sector there reads, holds a header node, and its node size passes.
    TreeHeader treeHeader(uint32_t block) const;

private:
    // The header node at the first of a tree file's extents; Corrupt when it has none.
    TreeHeader headerOfFile(const std::vector<Extent>& extents) const;

    DMedia& m_;
};
