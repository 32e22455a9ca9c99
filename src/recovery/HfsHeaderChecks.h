#pragma once

#include "HfsReadResult.h"

#include <cstdint>
#include <vector>

class Volume;

// Locates and reads the volume header of an HFS+ or HFSX volume (plain or inside an HFS
// wrapper) and the header nodes of its extents-overflow and catalog B-trees
// (HfsVolumeGeometry), and fills the Volume's HFS+ bookkeeping from them: what every later
// HFS+ step reads through. Scan thread; the Volume's operations of the same names forward
// here.
//
// A header whose allocation block size, or a B-tree whose node size, is below the sector
// size fails its check: no step may run on a geometry of 0 sectors. Node sizes are powers of
// two from 512 to 32768 bytes.
class HfsHeaderChecks {
public:
    explicit HfsHeaderChecks(Volume& volume) : v_(volume) {}

    // Primary header, then an HFS wrapper's embedded volume (its primary, then its alternate
    // header), then the alternate header. Sets vib, mdb, HPlusVolStart and blockSize; true
    // when a valid header was found.
    bool initializeVIB();
    // The primary header of a device that is the volume itself, following a wrapper; no
    // verdict. Sets vib, mdb, HPlusVolStart, blockSize and totalBlocks.
    void fillVIB();
    // Both B-tree header nodes, with progress. Sets extentsExt, extNodeSize, extRootNode,
    // catalogExt (overflow extents included), catNodeSize, catRootNode, firstLeafNode,
    // leafRecords and catTreeDepth. Ok when both are sound; else the first header's failure
    // (Corrupt, with nothing read, also for a fork that lists no extent), or Stopped when
    // the stop request ended the catalog's overflow lookup.
    HfsReadResult checkCatalogAndExtentsFile();
    // catalogExtAsPerVIB: the header's catalog extents up to the first of no blocks.
    void getCatalogExtFromVIB();
    // Appends the extents file's header extents to extentsExt, then checkAllocationFile.
    void fillAllocationExt();
    // Appends the allocation file's extents to allocationExt: the header's, then overflow.
    void checkAllocationFile();

private:
    // One sector into sector_; false when the read failed (the sector is then zero).
    bool readSector(uint64_t sector);
    // The 162 bytes at byte into the sector as a converted master directory block, and the
    // 512 as a converted volume header.
    void takeMDB(uint32_t byte);
    void takeVIB(uint32_t byte);
    // The sector and byte of the position 1024 bytes before the end of a region.
    bool alternatePosition(uint64_t start, uint64_t sectors, uint64_t& sector, uint32_t& byte) const;
    bool wrapperSteps();
    // blockSize from the header; false when it is below one sector.
    bool takeBlockSize();

    Volume& v_;
    std::vector<uint8_t> sector_;
};
