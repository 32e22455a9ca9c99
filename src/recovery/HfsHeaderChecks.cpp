#include "HfsHeaderChecks.h"

#include "ExtentsOverflowLookup.h"
#include "HfsPlusVolumeName.h"
#include "HfsWrapperGeometry.h"
#include "ScanProgress.h"
#include "Volume.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kHeaderByte = 1024;

bool isHfsPlusSignature(uint16_t signature)
{
    return signature == kHFSPlusSigWord || signature == kHFSXSigWord;
}

// Up to sizeof(T) bytes from byte on, the rest zero.
template <class T>
void copyFrom(const std::vector<uint8_t>& sector, uint32_t byte, T& into)
{
    into = T{};
    if (byte < sector.size())
        std::memcpy(&into, sector.data() + byte, std::min(sizeof(T), sector.size() - byte));
}

// The fork's header extents whose startBlock is not 0 (a 0 one is passed over, not an end),
// appended; their blocks.
uint64_t appendListed(const HFSPlusForkData_& fork, std::vector<Extent>& to)
{
    uint64_t blocks = 0;
    for (const HFSPlusExtentDescriptor_& d : fork.extents)
        if (d.startBlock != 0) {
            to.emplace_back(d.startBlock, d.blockCount);
            blocks += d.blockCount;
        }
    return blocks;
}

} // namespace

bool HfsHeaderChecks::readSector(uint64_t sector)
{
    sector_.assign(v_.u32BytesInSector, 0);
    if (v_.readSector(sector, 1, sector_))
        return true;
    std::fill(sector_.begin(), sector_.end(), 0);
    return false;
}

void HfsHeaderChecks::takeMDB(uint32_t byte)
{
    copyFrom(sector_, byte, v_.mdb);
    Volume::convertMDB(v_.mdb);
}

void HfsHeaderChecks::takeVIB(uint32_t byte)
{
    copyFrom(sector_, byte, v_.vib);
    Volume::convertVIB(v_.vib);
}

bool HfsHeaderChecks::alternatePosition(uint64_t start, uint64_t sectors, uint64_t& sector, uint32_t& byte) const
{
    const uint64_t bps = v_.u32BytesInSector;
    if (sectors > (UINT64_MAX - kHeaderByte) / bps - start || sectors * bps < kHeaderByte)
        return false;
    uint64_t position = (start + sectors) * bps - kHeaderByte;
    sector = position / bps;
    byte = uint32_t(position % bps);
    return true;
}

bool HfsHeaderChecks::takeBlockSize()
{
    if (v_.vib.blockSize < v_.u32BytesInSector) {
        v_.blockSize = 0;
        return false;
    }
    v_.blockSize = int32_t(v_.vib.blockSize / v_.u32BytesInSector);
    return true;
}

bool HfsHeaderChecks::initializeVIB()
{
    const uint32_t bps = v_.u32BytesInSector;
    if (bps == 0)
        return false;
    const uint64_t S = v_.startSector;
    const uint64_t H = kHeaderByte / bps;
    const uint32_t O = kHeaderByte % bps;

    // A plain header or a wrapper at the position gives the verdict; anything else, none.
    auto headerAt = [&](uint64_t sector, uint32_t byte) -> std::optional<bool> {
        readSector(sector);
        takeMDB(byte);
        if (isHfsPlusSignature(v_.mdb.drSigWord)) {
            v_.HPlusVolStart = S;
            takeVIB(byte);
            return isHfsPlusSignature(v_.vib.signature) && takeBlockSize();
        }
        if (v_.mdb.drSigWord == kHFSSigWord)
            return wrapperSteps();
        return std::nullopt;
    };
    if (std::optional<bool> primary = headerAt(v_.vibAtSector ? v_.vibAtSector : S + H, O))
        return *primary;
    uint64_t sector = 0;
    uint32_t byte = 0;
    if (alternatePosition(S, v_.sizeInSect, sector, byte))
        if (std::optional<bool> alternate = headerAt(sector, byte))
            return *alternate;
    v_.HPlusVolStart = S;
    return false;
}

bool HfsHeaderChecks::wrapperSteps()
{
    if (!HfsWrapperGeometry::wrapsHfsPlus(v_.mdb))
        return false;
    const uint32_t bps = v_.u32BytesInSector;
    // drAlBlSt counts 512-byte units whatever the sector size.
    v_.HPlusVolStart = HfsWrapperGeometry::embeddedStartSector(v_.mdb, v_.startSector, bps);
    readSector(v_.HPlusVolStart + kHeaderByte / bps);
    takeVIB(kHeaderByte % bps);
    if (!isHfsPlusSignature(v_.vib.signature)) {
        uint64_t sector = 0;
        uint32_t byte = 0;
        if (!alternatePosition(v_.HPlusVolStart, HfsWrapperGeometry::embeddedSectorCount(v_.mdb, bps), sector, byte))
            return false;
        readSector(sector);
        takeVIB(byte);
        if (!isHfsPlusSignature(v_.vib.signature))
            return false;
    }
    return takeBlockSize();
}

void HfsHeaderChecks::fillVIB()
{
    const uint32_t bps = v_.u32BytesInSector;
    if (bps == 0)
        return;
    const uint64_t H = kHeaderByte / bps;
    const uint32_t O = kHeaderByte % bps;
    readSector(H);
    takeVIB(O);
    if (v_.vib.signature == kHFSSigWord) {
        takeMDB(O);
        if (HfsWrapperGeometry::wrapsHfsPlus(v_.mdb)) {
            v_.HPlusVolStart = HfsWrapperGeometry::embeddedStartSector(v_.mdb, 0, bps);
            readSector(v_.HPlusVolStart + H);
            takeVIB(O);
        }
    } else {
        v_.HPlusVolStart = 0;
    }
    // A block below one sector is held as 0, which the B-tree check then refuses.
    takeBlockSize();
    v_.totalBlocks = v_.vib.totalBlocks;
}

std::optional<BTHeaderRecord> HfsHeaderChecks::readTreeHeader(const std::vector<Extent>& extents)
{
    if (extents.empty() || v_.blockSize <= 0)
        return std::nullopt;
    return HfsPlusVolumeName::treeHeader(v_, extents.front().startBlock);
}

bool HfsHeaderChecks::checkCatalogAndExtentsFile()
{
    DictRef start = Dict::make({{"Progress Status", "Checking Extents File ..."}, {"Progress Type", Value::integer(0)},
        {"Start Animation", Value::boolean(true)}});
    ScanProgress::putCounters(*start, v_);
    ScanProgress::send(start);
    auto done = [](const char* status) {
        ScanProgress::send({{"Progress Status", status}, {"Stop Animation", Value::boolean(true)}});
    };

    appendListed(v_.vib.extentsFile, v_.extentsExt);
    std::optional<BTHeaderRecord> extents = readTreeHeader(v_.extentsExt);
    if (!extents) {
        done("Checking Extents File ... done");
        return false;
    }
    v_.extNodeSize = int32_t(extents->nodeSize / v_.u32BytesInSector);
    v_.extRootNode = extents->rootNode;
    done("Checking Extents File ... done");
    ScanProgress::send({{"Progress Status", "Checking Catalog File ..."}, {"Start Animation", Value::boolean(true)}});

    const uint64_t listedBlocks = appendListed(v_.vib.catalogFile, v_.catalogExt);
    std::optional<BTHeaderRecord> catalog = readTreeHeader(v_.catalogExt);
    if (!catalog) {
        done("Checking Catalog File ... done");
        return false;
    }
    v_.catNodeSize = int32_t(catalog->nodeSize / v_.u32BytesInSector);
    v_.catRootNode = catalog->rootNode;
    v_.firstLeafNode = catalog->firstLeafNode;
    v_.leafRecords = catalog->leafRecords / 2;
    v_.catTreeDepth = catalog->treeDepth;

    appendOverflow(kHFSCatalogFileID, v_.vib.catalogFile, listedBlocks, v_.catalogExt);
    return true;
}

void HfsHeaderChecks::getCatalogExtFromVIB()
{
    v_.catalogExtAsPerVIB.clear();
    for (const HFSPlusExtentDescriptor_& d : v_.vib.catalogFile.extents) {
        if (d.blockCount == 0)
            break;
        v_.catalogExtAsPerVIB.emplace_back(d.startBlock, d.blockCount);
    }
}

void HfsHeaderChecks::fillAllocationExt()
{
    appendListed(v_.vib.extentsFile, v_.extentsExt);
    checkAllocationFile();
}

void HfsHeaderChecks::checkAllocationFile()
{
    const uint64_t listedBlocks = appendListed(v_.vib.allocationFile, v_.allocationExt);
    appendOverflow(kHFSAllocationFileID, v_.vib.allocationFile, listedBlocks, v_.allocationExt);
}

void HfsHeaderChecks::appendOverflow(uint32_t fileID, const HFSPlusForkData_& fork, uint64_t listedBlocks,
    std::vector<Extent>& to) const
{
    if (listedBlocks >= fork.totalBlocks)
        return;
    if (std::optional<std::vector<Extent>> more = extentsForID(v_, fileID, 0, uint32_t(listedBlocks), fork.totalBlocks))
        to.insert(to.end(), more->begin(), more->end());
}

std::optional<std::vector<Extent>> HfsHeaderChecks::extentsForID(const Volume& v, uint32_t fileID, uint8_t fork,
    uint32_t startBlock, uint32_t totalBlocks)
{
    if (v.extRootNode == 0)
        return std::nullopt;
    if (v.extNodeSize <= 0)
        return std::vector<Extent>{};
    auto read = [&v](uint32_t node, std::span<uint8_t> into) {
        // A node beyond the file stays zero, as does one whose read failed.
        if (uint64_t sector = v.extNodeToSector(node))
            v.readSector(sector, v.extNodeSize, into);
    };
    auto stop = [&v] { return v.stopTreeThread.load(); };
    std::optional<std::vector<HFSPlusExtentDescriptor_>> found = ExtentsOverflowLookup::extentsFor(v.extRootNode,
        size_t(v.extNodeSize) * v.u32BytesInSector, fileID, fork, startBlock, totalBlocks, read, stop);
    if (!found)
        return std::nullopt;
    std::vector<Extent> out;
    out.reserve(found->size());
    for (const HFSPlusExtentDescriptor_& d : *found)
        out.emplace_back(d.startBlock, d.blockCount);
    return out;
}
