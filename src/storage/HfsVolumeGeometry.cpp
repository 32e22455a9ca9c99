/*
 * Reads the block size and the two B-tree headers of a volume into the DMedia. The calls build on
 * each other: takeBlockSize first, because treeHeader turns block numbers into sectors with it,
 * then the extents tree, then the catalog's extents, then the catalog's header. Each tree header
 * is read through headerOfFile and treeHeader, and its numbers are stored only when the result is
 * Ok.
 */
#include "HfsVolumeGeometry.h"

#include "BTNodeView.h"
#include "DMedia.h"
#include "ForkExtents.h"

#include <vector>

namespace {

bool isNodeSize(uint32_t bytes, uint32_t bytesInSector)
{
    // A power of two shares no bit with the number below it: 8192 & 8191 is 0, while 6144 & 6143
    // is 4096 and fails.
    return bytes >= 512 && bytes <= 32768 && (bytes & (bytes - 1)) == 0 && bytes >= bytesInSector;
}

} // namespace

void HfsVolumeGeometry::clear()
{
    m_.catalogExt.clear();
    m_.extentsExt.clear();
    m_.extNodeSize = m_.catNodeSize = 0;
    m_.extRootNode = m_.catRootNode = m_.firstLeafNode = 0;
}

bool HfsVolumeGeometry::takeBlockSize()
{
    const uint32_t bytesInSector = m_.u32BytesInSector;
    if (!DeviceReads::isValidSectorSize(bytesInSector) || m_.vib.blockSize < bytesInSector) {
        m_.blockSize = 0;
        return false;
    }
    // Kept in sectors, not bytes: 4096-byte blocks on 512-byte sectors give 8.
    m_.blockSize = int32_t(m_.vib.blockSize / bytesInSector);
    return true;
}

HfsVolumeGeometry::TreeHeader HfsVolumeGeometry::treeHeader(uint32_t block) const
{
    const uint32_t bytesInSector = m_.u32BytesInSector;
    if (m_.blockSize <= 0 || !DeviceReads::isValidSectorSize(bytesInSector))
        return {};
    std::vector<uint8_t> sector(bytesInSector, 0);
    // One sector is read because the node's size is known only from this record. With blockSize 8,
    // block 10 lies 80 sectors after HPlusVolStart; the product is formed in 64 bits so that high
    // block numbers do not wrap.
    if (!m_.readSector(m_.HPlusVolStart + uint64_t(block) * uint64_t(m_.blockSize), 1, sector))
        return {HfsReadResult::ReadFailed, {}};
    BTNodeView node(sector);
    std::optional<BTHeaderRecord> header = node.isHeaderNode() ? node.headerRecord() : std::nullopt;
    if (!header || !isNodeSize(header->nodeSize, bytesInSector))
        return {};
    return {HfsReadResult::Ok, *header};
}

HfsVolumeGeometry::TreeHeader HfsVolumeGeometry::headerOfFile(const std::vector<Extent>& extents) const
{
    return extents.empty() ? TreeHeader{} : treeHeader(extents.front().startBlock);
}

HfsVolumeGeometry::TreeHeader HfsVolumeGeometry::readExtentsHeader()
{
    m_.extentsExt = ForkExtents::withNonZeroStart(m_.vib.extentsFile.extents);
    TreeHeader extents = headerOfFile(m_.extentsExt);
    if (extents.result == HfsReadResult::Ok) {
        m_.extNodeSize = int32_t(extents.header.nodeSize / m_.u32BytesInSector);
        m_.extRootNode = extents.header.rootNode;
    }
    return extents;
}

HfsReadResult HfsVolumeGeometry::takeCatalogExtents()
{
    m_.catalogExt = ForkExtents::withNonZeroStart(m_.vib.catalogFile.extents);
    const uint64_t listed = ForkExtents::blocksIn(m_.catalogExt);
    const uint32_t total = m_.vib.catalogFile.totalBlocks;
    if (listed >= total)
        return HfsReadResult::Ok;
    // With 60 of 100 blocks listed, the lookup starts at file block 60. The cast loses nothing,
    // since listed is below a 32-bit total here.
    ExtentsOverflowLookup::Result more = m_.extentsForID(kHFSCatalogFileID, 0, uint32_t(listed), total);
    // Whatever extents came back are added even when the result is not Ok, so the caller decides
    // whether a partial list will do.
    m_.catalogExt.insert(m_.catalogExt.end(), more.extents.begin(), more.extents.end());
    return more.result;
}

HfsVolumeGeometry::TreeHeader HfsVolumeGeometry::readCatalogHeader()
{
    TreeHeader catalog = headerOfFile(m_.catalogExt);
    if (catalog.result == HfsReadResult::Ok) {
        m_.catNodeSize = int32_t(catalog.header.nodeSize / m_.u32BytesInSector);
        m_.catRootNode = catalog.header.rootNode;
        m_.firstLeafNode = catalog.header.firstLeafNode;
    }
    return catalog;
}
