/*
 * Rates a candidate HFS+ volume by how much of its catalog can still be read, leaving the result
 * in the caller's pair and in volumeScanArray. verifyVolumeAndGetData drives the work: header
 * test, geometry, cutting the extents, then a walk along the leaf chain. A slot-by-slot count of
 * leaf nodes replaces the walk when the catalog header is unreadable, and backs it up when the
 * first leaf does not start the chain. The steps share the DMedia's fields and the buffer sector_,
 * so their order matters. A stop comes back as nullopt and ends in the removal of the new record.
 */
#include "FoundVolumeVerifier.h"

#include "BTNodeView.h"
#include "BTreeTableClassUInt32.h"
#include "DMedia.h"
#include "ForkExtents.h"
#include "HfsPlusVolumeName.h"
#include "HfsVolumeGeometry.h"
#include "RemainingTimeEstimate.h"
#include "VolumeScanProgress.h"

#include <algorithm>

namespace {

// The node slots the count takes when the catalog's header cannot tell its node size.
constexpr int32_t kUnknownNodeSectors = 16;
constexpr uint64_t kProgressEveryNodes = 50;

// The test for 0 comes first because 0 & (0 - 1) is 0 too and would pass. 8 & 7 is 0, so 8 passes;
// 12 & 11 is 8, so 12 fails.
bool isPowerOfTwo(uint32_t v)
{
    return v && (v & (v - 1)) == 0;
}

// Cuts the list where it leaves the volume or passes the fork's length, so that no count
// or walk reads outside the volume, nor more nodes than it holds, however a damaged header
// or extents-overflow record sets the extents.
void limitExtents(std::vector<Extent>& extents, uint32_t volumeBlocks, uint32_t forkBlocks)
{
    // The blocks still allowed, shared by all extents. With 1000 volume blocks and a fork of 50,
    // the extents (10, 40) and (100, 20) become (10, 40) and (100, 10).
    uint64_t left = std::min(volumeBlocks, forkBlocks);
    for (size_t i = 0; i < extents.size(); ++i) {
        Extent& e = extents[i];
        // An empty extent stays in the list and uses up nothing; without this test its keep of 0
        // would end the list here.
        if (e.blockCount == 0)
            continue;
        // Comparing before subtracting keeps the unsigned difference from wrapping when the extent
        // starts past the volume's end.
        uint32_t room = e.startBlock < volumeBlocks ? volumeBlocks - e.startBlock : 0;
        uint32_t keep = uint32_t(std::min<uint64_t>({e.blockCount, room, left}));
        if (keep == 0) {
            // Nothing of this extent is usable, so it goes together with all that follow: later
            // extents hold later parts of the fork, and keeping them would shift their node
            // numbers.
            extents.resize(i);
            return;
        }
        left -= keep;
        if (keep < e.blockCount) {
            e.blockCount = keep;
            extents.resize(i + 1);
            return;
        }
    }
}

// An all-zero descriptor fails on its height, so blank sectors are not counted as leaves.
bool isLeafWithRecords(const BTNodeDescriptor_& d)
{
    return d.kind == kBTLeafNode && d.height == 1 && d.numRecords != 0;
}

// Leaves exactly two elements, dropping whatever provisional rating was there.
void resetPair(const ArrayRef& pair, int validity, const char* status)
{
    pair->removeAllObjects();
    pair->addObject(Value::integer(validity));
    pair->addObject(status);
}

// Keeps the earlier elements, so a "Partial Valid" already at index 1 remains the status that
// status() returns.
void appendToPair(const ArrayRef& pair, int validity, const char* status)
{
    pair->addObject(Value::integer(validity));
    pair->addObject(status);
}

} // namespace

bool FoundVolumeVerifier::verifyVIB(const VolumeInformationBlock& v, uint32_t bytesInSector)
{
    if (bytesInSector == 0 || v.blockSize == 0 || v.blockSize % bytesInSector != 0)
        return false;
    uint32_t sectorsPerBlock = v.blockSize / bytesInSector;
    // With 512-byte sectors this admits blocks of 512 to 8192 bytes; a block of 1536 bytes is 3
    // sectors and is refused.
    if (sectorsPerBlock > 16 || !isPowerOfTwo(sectorsPerBlock))
        return false;
    const HFSPlusForkData_& cat = v.catalogFile;
    const HFSPlusForkData_& ext = v.extentsFile;
    return cat.logicalSize && cat.clumpSize && cat.totalBlocks && cat.extents[0].startBlock
        && cat.extents[0].blockCount && v.createDate && v.dataClumpSize && ext.clumpSize && ext.logicalSize
        && ext.totalBlocks && ext.extents[0].blockCount && ext.extents[0].startBlock && v.fileCount
        && v.folderCount && v.modifyDate && v.signature && v.totalBlocks;
}

std::string FoundVolumeVerifier::status(const ArrayRef& pair)
{
    return pair ? pair->objectAtIndex(1).string() : std::string();
}

int FoundVolumeVerifier::percent(uint64_t part, uint64_t whole)
{
    if (whole == 0)
        return 0;
    // Settled before the multiplication, so part is below whole there and the result is at most
    // 99: 999 of 1000 gives 99, and 100 means that whole was reached.
    if (part >= whole)
        return 100;
    return int(part * 100 / whole); // whole < 2^37 in every use: no overflow
}

bool FoundVolumeVerifier::stopRequested() const
{
    // Relaxed order is enough, since only the flag's own value matters and no other data is read
    // on the strength of it.
    return m_.abortVolumeScan.load(std::memory_order_relaxed);
}

std::optional<BTNodeDescriptor_> FoundVolumeVerifier::readDescriptor(uint64_t sector, int32_t sectors)
{
    // Only the node's first sector is read; the descriptor lies at its start, and a count needs
    // nothing more of the node.
    m_.readSector(sector, 1, sector_);
    BTNodeDescriptor_ d = BTNodeView(sector_).descriptor();
    uint64_t nodeBytes = uint64_t(sectors) * m_.u32BytesInSector;
    // Each record needs a 2-byte entry in the offset table at the node's end. The size test comes
    // first, as the subtraction would otherwise wrap for a node smaller than its descriptor.
    if (nodeBytes < sizeof(BTNodeDescriptor_) || d.numRecords > (nodeBytes - sizeof(BTNodeDescriptor_)) / 2)
        return std::nullopt;
    return d;
}

void FoundVolumeVerifier::cutCatalogExtents()
{
    // The volume as far as it lies on the disk: a header may claim more than the disk holds.
    uint64_t sectorsPerBlock = uint64_t(m_.blockSize);
    // m_.blockSize counts sectors per allocation block here, not bytes. A volume starting at or
    // past the disk's end gets 0 blocks, which empties the list of usable extents.
    uint64_t onDisk = m_.sizeInSect > m_.HPlusVolStart ? (m_.sizeInSect - m_.HPlusVolStart) / sectorsPerBlock : 0;
    limitExtents(m_.catalogExt, uint32_t(std::min<uint64_t>(m_.vib.totalBlocks, onDisk)),
        m_.vib.catalogFile.totalBlocks);
}

std::optional<FoundVolumeVerifier::NodeCount> FoundVolumeVerifier::countLeafNodes(int32_t sectors)
{
    uint64_t spb = uint64_t(m_.blockSize);
    NodeCount count;
    // Returns zero counts rather than nullopt, which callers would take for a stop.
    if (sectors <= 0)
        return count;
    // 100 blocks of 8 sectors with nodes of 16 sectors make 50 slots.
    count.slots = ForkExtents::blocksIn(m_.catalogExt) * spb / uint64_t(sectors);
    RemainingTimeEstimate estimate(count.slots);
    uint64_t done = 0;
    for (const Extent& e : m_.catalogExt) {
        uint64_t first = m_.HPlusVolStart + uint64_t(e.startBlock) * spb;
        // Divided for each extent on its own, so every read starts and ends inside that extent; a
        // tail shorter than a node is left out.
        uint64_t nodes = uint64_t(e.blockCount) * spb / uint64_t(sectors);
        for (uint64_t j = 0; j < nodes; ++j) {
            if (stopRequested())
                return std::nullopt;
            std::optional<BTNodeDescriptor_> d = readDescriptor(first + j * uint64_t(sectors), sectors);
            if (d && isLeafWithRecords(*d))
                ++count.counted;
            if (++done % kProgressEveryNodes == 0)
                VolumeScanProgress::subTask(estimate.text(done));
        }
    }
    return count;
}

std::optional<uint64_t> FoundVolumeVerifier::walkLeafChain(const CatalogHeader& header)
{
    RemainingTimeEstimate estimate(header.leafRecords);
    uint64_t walked = 0;
    uint64_t nodes = 0;
    // Node 0 is the tree's header node, so a link of 0 marks the chain's end. A broken chain also
    // just ends the loop, and the records summed so far still count towards the rating.
    for (uint32_t n = m_.firstLeafNode; n != 0;) {
        if (stopRequested())
            return std::nullopt;
        // A node met before means the links form a loop; without this test the walk would not end.
        if (m_.btreeForUsedCatNodeSector->retrieveKeyField(n))
            break;
        m_.btreeForUsedCatNodeSector->insert(ItemTypeUInt32(n));
        uint64_t sector = m_.catalogNodeToSector(n);
        if (sector == 0)
            break;
        std::optional<BTNodeDescriptor_> d = readDescriptor(sector, m_.catNodeSize);
        if (!d)
            break;
        walked += d->numRecords;
        if (++nodes % kProgressEveryNodes == 0)
            VolumeScanProgress::subTask(estimate.text(walked));
        // The link is checked before it is followed: with 500 nodes in the tree, 499 is the
        // highest number accepted.
        if (!isLeafWithRecords(*d) || d->fLink >= header.totalNodes)
            break;
        n = d->fLink;
    }
    return walked;
}

FoundVolumeVerifier::FirstLeaf FoundVolumeVerifier::readFirstLeaf(std::string& name)
{
    uint64_t sector = m_.catalogNodeToSector(m_.firstLeafNode);
    if (sector == 0)
        return FirstLeaf::NotChainStart;
    m_.readSector(sector, 1, sector_);
    BTNodeDescriptor_ d = BTNodeView(sector_).descriptor();
    // A backward link other than 0 means that another leaf comes before this one, so the header's
    // firstLeafNode cannot be relied on.
    if (d.bLink != 0 || d.kind != kBTLeafNode || d.height != 1)
        return FirstLeaf::NotChainStart;
    std::optional<std::string> root = HfsPlusVolumeName::rootFolderName(m_);
    if (!root)
        return FirstLeaf::NotRootFolder;
    name = root->empty() ? "Untitled" : *root;
    return FirstLeaf::RootFolder;
}

void FoundVolumeVerifier::appendRecord(int validity, const std::string& name)
{
    uint64_t sectorsPerBlock = uint64_t(m_.blockSize);
    m_.volumeScanArray->addObject(Dict::make({
        {"Volume Start", Value::unsignedInteger(m_.HPlusVolStart)},
        {"Volume Size In Sectors", Value::unsignedInteger(uint64_t(m_.vib.totalBlocks) * sectorsPerBlock)},
        {"Volume Scan Type", Value::integer(1)},
        {"Path", m_.path},
        {"Model", m_.model},
        {"Serial", m_.serial},
        {"Revision", m_.revision},
        {"WhetherAlternateSector", Value::unsignedInteger(whetherAlternateSector_)},
        {"Volume Name", name},
        {"Content", "Apple_HFS"},
        {"Volume Validity", Value::integer(validity)},
    }));
}

void FoundVolumeVerifier::verifyVolumeAndGetData(const VolumeInformationBlock& header, uint64_t volumeStart,
    const ArrayRef& pair, uint64_t whetherAlternateSector)
{
    if (!pair)
        return;
    if (!m_.volumeScanArray)
        m_.volumeScanArray = Array::make();
    m_.vib = header;
    m_.HPlusVolStart = volumeStart;
    // vib and HPlusVolStart are already set at this point, so they describe the candidate even
    // when it is refused.
    if (!verifyVIB(header, m_.u32BytesInSector)) {
        resetPair(pair, 0, "Invalid");
        return;
    }
    whetherAlternateSector_ = whetherAlternateSector;
    // Marks where this volume's records begin, so that a stop removes them and leaves those of
    // earlier volumes.
    size_t recordsBefore = m_.volumeScanArray->count();
    HfsVolumeGeometry geometry(m_);
    geometry.clear();
    geometry.takeBlockSize();
    // A fresh table for each volume: node numbers left from an earlier one would end the walk too
    // soon.
    m_.btreeForUsedCatNodeSector = std::make_shared<BTreeTableClassUInt32>();
    sector_.assign(m_.u32BytesInSector, 0);

    if (geometry.readExtentsHeader().result != HfsReadResult::Ok)
        appendToPair(pair, 10, "Partial Valid");
    // Without the extents tree's header extRootNode stays 0, and no overflow extents are
    // looked for.
    geometry.takeCatalogExtents();
    // Must come before the walk and the counts, which take their sectors from these extents.
    cutCatalogExtents();
    HfsVolumeGeometry::TreeHeader catalog = geometry.readCatalogHeader();

    bool stopped = false;
    if (catalog.result == HfsReadResult::Ok) {
        const CatalogHeader header{catalog.header.leafRecords, catalog.header.totalNodes, catalog.header.freeNodes};
        std::optional<uint64_t> walked = walkLeafChain(header);
        stopped = !walked;
        // An empty tree, with 0 leaf records, rates 100 here, where percent alone would give 0.
        // 750 records walked of 1000 give 75.
        int validity = walked && *walked >= header.leafRecords ? 100 : percent(walked.value_or(0), header.leafRecords);
        if (!stopped) {
            appendToPair(pair, validity, "Valid");
            std::string name;
            switch (readFirstLeaf(name)) {
            case FirstLeaf::RootFolder:
                appendRecord(validity, name);
                break;
            case FirstLeaf::NotRootFolder:
                break;
            case FirstLeaf::NotChainStart: {
                std::optional<NodeCount> count = countLeafNodes(m_.catNodeSize);
                stopped = !count;
                // The comparison keeps damaged counts from wrapping. Nodes in use include header
                // and index nodes, so leaves alone stay below 100: 300 leaves among 500 - 100
                // nodes give 75.
                uint64_t inUse = header.totalNodes > header.freeNodes ? header.totalNodes - header.freeNodes : 0;
                int validity2 = count ? percent(count->counted, inUse) : 0;
                // The count can only raise the rating the walk gave.
                if (validity2 > validity) {
                    validity = validity2;
                    pair->items()[0] = Value::integer(validity);
                }
                appendRecord(validity, "Untitled");
                break;
            }
            }
        }
    } else {
        appendToPair(pair, 10, "Partial Valid");
        m_.catNodeSize = kUnknownNodeSectors;
        std::optional<NodeCount> count = countLeafNodes(m_.catNodeSize);
        stopped = !count;
        if (count && count->counted == 0) {
            // Nothing of a catalog where this volume would have it: no volume lies here. (A
            // header of 512-byte sectors is tried as primary and as alternate, and one of
            // the two placements of every volume so found is empty.)
            resetPair(pair, 0, "Invalid");
            return;
        }
        int validity = count ? percent(count->counted, count->slots) : 0;
        resetPair(pair, validity, "Valid");
        appendRecord(validity, "Untitled");
    }

    // The flag is asked once more to catch a stop that came after the last node was polled.
    if (stopped || stopRequested()) {
        while (m_.volumeScanArray->count() > recordsBefore)
            m_.volumeScanArray->removeObjectAtIndex(m_.volumeScanArray->count() - 1);
        resetPair(pair, 0, "Invalid");
    }
}
