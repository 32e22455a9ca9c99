#pragma once

#include "BTHeaderRecord.h"
#include "Extent.h"
#include "HFSPlusForkData_.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class Volume;

// Locates and reads the volume header of an HFS+ or HFSX volume (plain or inside an HFS
// wrapper) and the header nodes of its extents-overflow and catalog B-trees, and fills the
// Volume's HFS+ bookkeeping from them; the node mapping and the extents lookup every later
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
    // leafRecords and catTreeDepth; false when a fork lists no extent or a header node fails.
    bool checkCatalogAndExtentsFile();
    // catalogExtAsPerVIB: the header's catalog extents up to the first empty one.
    void getCatalogExtFromVIB();
    // Appends the extents file's header extents to extentsExt, then checkAllocationFile.
    void fillAllocationExt();
    // Appends the allocation file's extents to allocationExt: the header's, then overflow.
    void checkAllocationFile();

    // The fork's further extents from the extents-overflow tree (file order); nullopt when
    // extRootNode is 0 or the stop request arrives during the descent, the extents so far
    // when it arrives during the leaf walk.
    static std::optional<std::vector<Extent>> extentsForID(const Volume& volume, uint32_t fileID, uint8_t fork,
        uint32_t startBlock, uint32_t totalBlocks);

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
    // The header record of the B-tree file whose extents these are, when its header node
    // passes the test and its node size is a power of two of a sector or more.
    std::optional<BTHeaderRecord> readTreeHeader(const std::vector<Extent>& extents);
    // The data fork's extents past the listedBlocks of its header extents, from the
    // extents-overflow tree, when those fall short of its block count.
    void appendOverflow(uint32_t fileID, const HFSPlusForkData_& fork, uint64_t listedBlocks,
        std::vector<Extent>& to) const;

    Volume& v_;
    std::vector<uint8_t> sector_;
};
