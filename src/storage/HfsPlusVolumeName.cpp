/*
 * Names a volume by following a chain of reads, each needing the one before: volume header,
 * extents tree header, catalog extents, catalog header, first leaf. HfsVolumeGeometry does the
 * middle steps and leaves its numbers in the DMedia, where rootFolderName picks them up. A step
 * whose result the next one cannot do without ends the chain with nullopt.
 */
#include "HfsPlusVolumeName.h"

#include "BTNodeView.h"
#include "CatalogName.h"
#include "DMedia.h"
#include "HfsVolumeGeometry.h"

#include <vector>

std::optional<std::string> HfsPlusVolumeName::atVolumeStart(DMedia& m)
{
    if (!DeviceReads::isValidSectorSize(m.u32BytesInSector))
        return std::nullopt;
    // Byte 1024 is sector 2, offset 0 with 512-byte sectors, but sector 0, offset 1024 with
    // 4096-byte ones.
    m.vib = m.readStruct<VolumeInformationBlock>(m.HPlusVolStart + 1024 / m.u32BytesInSector,
        1024 % m.u32BytesInSector);
    DMedia::convertVIB(m.vib);
    if (m.vib.signature != kHFSPlusSigWord && m.vib.signature != kHFSXSigWord)
        return std::nullopt;
    return fromHeader(m);
}

std::optional<std::string> HfsPlusVolumeName::fromHeader(DMedia& m)
{
    HfsVolumeGeometry geometry(m);
    geometry.clear();
    if (!geometry.takeBlockSize())
        return std::nullopt;
    // Has to come before takeCatalogExtents, whose overflow lookup depends on extRootNode.
    geometry.readExtentsHeader();
    if (m.extentsExt.empty())
        return std::nullopt;
    geometry.takeCatalogExtents();
    if (geometry.readCatalogHeader().result != HfsReadResult::Ok)
        return std::nullopt;
    return rootFolderName(m);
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
    // A buffer still holding its initial zeros has height 0 and is turned down here.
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
