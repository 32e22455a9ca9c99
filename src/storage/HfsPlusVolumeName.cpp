#include "HfsPlusVolumeName.h"

#include "BTNodeView.h"
#include "CatalogName.h"
#include "DMedia.h"

#include <vector>

std::optional<std::string> HfsPlusVolumeName::atVolumeStart(DMedia& m)
{
    if (!DeviceReads::isValidSectorSize(m.u32BytesInSector))
        return std::nullopt;
    m.vib = m.readStruct<VolumeInformationBlock>(m.HPlusVolStart + 1024 / m.u32BytesInSector,
        1024 % m.u32BytesInSector);
    DMedia::convertVIB(m.vib);
    if (m.vib.signature != kHFSPlusSigWord && m.vib.signature != kHFSXSigWord)
        return std::nullopt;
    return fromHeader(m);
}

std::optional<std::string> HfsPlusVolumeName::fromHeader(DMedia& m)
{
    m.catalogExt.clear();
    m.extentsExt.clear();
    m.extNodeSize = m.catNodeSize = 0;
    m.extRootNode = m.catRootNode = m.firstLeafNode = 0;
    if (!DeviceReads::isValidSectorSize(m.u32BytesInSector))
        return std::nullopt;
    const uint32_t bytesInSector = m.u32BytesInSector;
    m.blockSize = static_cast<int32_t>(m.vib.blockSize / bytesInSector);
    if (m.blockSize == 0)
        return std::nullopt;

    m.extentsExt = extentsOf(m.vib.extentsFile);
    m.catalogExt = extentsOf(m.vib.catalogFile);
    if (m.extentsExt.empty() || m.catalogExt.empty())
        return std::nullopt;
    if (auto header = treeHeader(m, m.extentsExt.front().startBlock)) {
        m.extNodeSize = header->nodeSize / bytesInSector;
        m.extRootNode = header->rootNode;
    }
    uint64_t blocks = 0;
    for (const Extent& e : m.catalogExt)
        blocks += e.blockCount;
    if (blocks < m.vib.catalogFile.totalBlocks) {
        auto more = m.extentsForID(kHFSCatalogFileID, 0, static_cast<uint32_t>(blocks), m.vib.catalogFile.totalBlocks);
        if (more)
            m.catalogExt.insert(m.catalogExt.end(), more->begin(), more->end());
    }

    std::optional<BTHeaderRecord> header = treeHeader(m, m.catalogExt.front().startBlock);
    if (!header)
        return std::nullopt;
    m.catNodeSize = header->nodeSize / bytesInSector;
    m.catRootNode = header->rootNode;
    m.firstLeafNode = header->firstLeafNode;
    return rootFolderName(m);
}

std::vector<Extent> HfsPlusVolumeName::extentsOf(const HFSPlusForkData_& fork)
{
    std::vector<Extent> out;
    for (const HFSPlusExtentDescriptor_& d : fork.extents) {
        if (d.startBlock == 0)
            break;
        out.emplace_back(d.startBlock, d.blockCount);
    }
    return out;
}

std::optional<BTHeaderRecord> HfsPlusVolumeName::treeHeader(const DMedia& m, uint32_t block)
{
    std::vector<uint8_t> sector(m.u32BytesInSector, 0);
    m.readSector(m.HPlusVolStart + uint64_t(block) * uint64_t(m.blockSize), 1, sector);
    BTNodeView node(sector);
    std::optional<BTHeaderRecord> header = node.isHeaderNode() ? node.headerRecord() : std::nullopt;
    if (!header)
        return std::nullopt;
    uint32_t size = header->nodeSize;
    if (size < 512 || size > 32768 || (size & (size - 1)) != 0 || size < m.u32BytesInSector)
        return std::nullopt;
    return header;
}

std::optional<std::string> HfsPlusVolumeName::rootFolderName(const DMedia& m)
{
    uint64_t sector = m.catalogNodeToSector(m.firstLeafNode);
    if (sector == 0 || m.catNodeSize <= 0)
        return std::nullopt;
    // The whole node, so that its record offsets are checked against the node's own end.
    std::vector<uint8_t> bytes(size_t(m.catNodeSize) * m.u32BytesInSector, 0);
    m.readSector(sector, m.catNodeSize, bytes);
    BTNodeView node(bytes);
    BTNodeDescriptor_ d = node.descriptor();
    if (d.bLink != 0 || d.kind != kBTLeafNode || d.height != 1)
        return std::nullopt;
    std::optional<HFSPlusCatalogKey_> key = node.catalogKey(0);
    if (!key || key->parentID != kHFSRootParentID)
        return std::nullopt;
    std::optional<HFSPlusCatalogFolder_> folder = node.catalogFolder(0);
    if (!folder || folder->folderID != kHFSRootFolderID)
        return std::nullopt;
    return CatalogName::toUtf8(key->nodeName);
}
