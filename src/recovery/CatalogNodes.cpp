/*
 * Finds catalog nodes by number, reads them into a caller's buffer and tests whether the bytes
 * form a leaf or index node. Sizes and positions come from the Volume's catNodeSize, which counts
 * sectors, so a Volume without one yields no nodes and no read. A walk passes a node number to
 * readNode and then puts the filled buffer through a node test before it follows any record.
 * forEachNode hands out sectors instead, which go to readNodeAtSector.
 */
#include "CatalogNodes.h"

#include "ByteReaders.h"
#include "Volume.h"

#include <algorithm>

namespace {

constexpr size_t kFirstRecordOffset = sizeof(BTNodeDescriptor_);

// At least one record, a count the node holds, and record 0 right after the descriptor.
bool holdsRecords(const BTNodeView& node)
{
    // The count is tested first, so record 0's offset is not looked up in a node with no usable
    // count.
    std::optional<uint16_t> count = node.recordCount();
    return count && *count >= 1 && node.recordOffset(0) == kFirstRecordOffset;
}

} // namespace

size_t CatalogNodes::nodeBytes(const Volume& volume)
{
    return volume.catNodeSize > 0 ? size_t(volume.catNodeSize) * volume.u32BytesInSector : 0;
}

uint64_t CatalogNodes::nodeCount(const Volume& volume)
{
    if (volume.catNodeSize <= 0 || volume.blockSize <= 0)
        return 0;
    // Rounding is per extent: 5 blocks of 8 sectors hold 2 nodes of 16 sectors, and the 8 sectors
    // left over are not joined to the next extent.
    uint64_t nodes = 0;
    for (const Extent& e : volume.catalogExt)
        nodes += uint64_t(e.blockCount) * uint64_t(volume.blockSize) / uint64_t(volume.catNodeSize);
    // Node numbers are 32-bit, and no more nodes fit than the volume has room for.
    return std::min({nodes, volume.sizeInSect / uint64_t(volume.catNodeSize), uint64_t(UINT32_MAX) + 1});
}

HfsReadResult CatalogNodes::readNode(const Volume& volume, uint32_t node, std::vector<uint8_t>& buffer)
{
    return readNodeAtSector(volume, volume.catNodeToSector(node), buffer);
}

HfsReadResult CatalogNodes::readNodeAtSector(const Volume& volume, uint64_t sector, std::vector<uint8_t>& buffer)
{
    buffer.assign(nodeBytes(volume), 0);
    if (sector == 0 || buffer.empty())
        return HfsReadResult::Corrupt;
    if (volume.readSector(sector, volume.catNodeSize, buffer))
        return HfsReadResult::Ok;
    std::fill(buffer.begin(), buffer.end(), 0);
    return HfsReadResult::ReadFailed;
}

void CatalogNodes::forEachNode(const Volume& volume, const std::function<bool(uint32_t, uint64_t)>& visit)
{
    const uint64_t count = nodeCount(volume);
    const uint64_t perBlock = uint64_t(volume.blockSize);
    const uint64_t nodeSectors = uint64_t(volume.catNodeSize);
    uint64_t k = 0;
    for (const Extent& e : volume.catalogExt) {
        uint64_t inExtent = uint64_t(e.blockCount) * perBlock / nodeSectors;
        uint64_t first = volume.HPlusVolStart + uint64_t(e.startBlock) * perBlock;
        // j restarts in each extent while k runs on, and inExtent rounds down as nodeCount does,
        // so the numbers agree with its total.
        for (uint64_t j = 0; j < inExtent; ++j, ++k) {
            if (k >= count || volume.stopTreeThread)
                return;
            if (!visit(uint32_t(k), first + j * nodeSectors))
                return;
        }
    }
}

bool CatalogNodes::verifyLeafNodeDesc(const BTNodeDescriptor_& desc)
{
    return desc.height == 1 && desc.kind == kBTLeafNode;
}

bool CatalogNodes::isLeafNode(const BTNodeView& node)
{
    return verifyLeafNodeDesc(node.descriptor()) && holdsRecords(node);
}

bool CatalogNodes::isIndexNode(const BTNodeView& node, unsigned height)
{
    BTNodeDescriptor_ d = node.descriptor();
    return d.height == height && d.kind == kBTIndexNode && holdsRecords(node);
}
