#include "CatalogFragmentSearch.h"

#include "BTNodeView.h"
#include "BTreeTableClassOrph.h"
#include "BTreeTableClassUInt32.h"
#include "ByteReaders.h"
#include "CatalogFragmentRecord.h"
#include "DeviceReads.h"
#include "ForkExtents.h"
#include "OrphanEntries.h"
#include "ScanProgress.h"
#include "ScanTreeNodes.h"
#include "Volume.h"

#include <algorithm>

namespace {

constexpr const char* kSearching = "Searching catalog fragments...";
constexpr uint32_t kGroupBytes = 1u << 20;
constexpr uint32_t kFallbackNodeBytes = 4096;
constexpr uint16_t kFirstRecordOffset = sizeof(BTNodeDescriptor_);

// A sector that ends like a B-tree node: record 0's offset, 14, last, and before it the
// offset of record 1 or of the free space, beyond it.
bool endsLikeNode(const uint8_t* sectorEnd)
{
    return readBE16(sectorEnd - 2) == kFirstRecordOffset && readBE16(sectorEnd - 4) > kFirstRecordOffset;
}

bool isFragmentLeaf(const BTNodeDescriptor_& d)
{
    return d.height == 1 && d.kind == kBTLeafNode && d.numRecords >= 1 && d.numRecords <= 254 && d.reserved == 0;
}

} // namespace

CatalogFragmentSearch::CatalogFragmentSearch(Volume& volume)
    : v_(volume), bounds_(CatalogLeafRecord::boundsOf(volume))
{
}

int32_t CatalogFragmentSearch::fallbackSectors(uint32_t bytesPerSector)
{
    return int32_t(std::max<uint32_t>(1, kFallbackNodeBytes / std::max<uint32_t>(1, bytesPerSector)));
}

uint32_t CatalogFragmentSearch::chunksPerGroup(uint32_t bytesPerSector)
{
    return std::max<uint32_t>(1, kGroupBytes / bytesPerSector / kSectorsPerChunk);
}

void CatalogFragmentSearch::searchCatFrags()
{
    // The volume as its record gives it; HPlusVolStart lies inside it (after a wrapper's
    // own blocks).
    const uint64_t first = v_.HPlusVolStart;
    const uint64_t end = v_.startSector + std::min(v_.sizeInSect, UINT64_MAX - v_.startSector);
    const uint64_t sectors = end > first ? end - first : 0;
    const uint64_t chunksExpected = sectors / kSectorsPerChunk;
    ScanProgress::send({{"Progress Status", kSearching}, {"Progress Type", Value::integer(1)},
        {"BarDoubleValue", Value::integer(0)}});
    ScanProgress::send({{"BarMaxValue", Value::unsignedInteger(chunksExpected)}, {"Progress Status", kSearching},
        {"BarMinValue", Value::integer(0)}});
    ScanProgress::send({{"TimeRemaining", ""}});
    // "Lost Folders" hangs under Root.
    if (!v_.dirRoot)
        ScanTreeNodes::makeRoot(v_);
    OrphanEntries(v_).findOrMakeLostFolders();

    const uint32_t bps = v_.u32BytesInSector;
    if (!DeviceReads::isValidSectorSize(bps))
        return;
    estimate_.restart(chunksExpected);
    const uint64_t groupSectors = uint64_t(chunksPerGroup(bps)) * kSectorsPerChunk;
    group_.assign(size_t(groupSectors) * bps, 0);
    uint64_t chunk = 0;
    // Several chunks are read at once, and their sectors tested in the order the chunks
    // would be.
    for (uint64_t s = 0; s < sectors && !v_.stopTreeThread; s += groupSectors) {
        const uint64_t count = std::min(groupSectors, sectors - s);
        const bool whole = readGroup(first + s, count);
        for (uint64_t i = 0; i < count && !v_.stopTreeThread; ++i) {
            if (i % kSectorsPerChunk == 0 && ++chunk % kChunksPerProgress == 0)
                ScanProgress::send({{"Progress Status", kSearching}, {"BarDoubleValue", Value::unsignedInteger(chunk)},
                    {"TimeRemaining", estimate_.text(chunk)}});
            if (endsLikeNode(group_.data() + size_t(i + 1) * bps))
                nodeEndsAt(first + s + i, first + s, whole);
        }
    }
    group_ = {};
}

bool CatalogFragmentSearch::readGroup(uint64_t sector, uint64_t count)
{
    const uint32_t bps = v_.u32BytesInSector;
    std::span<uint8_t> bytes(group_.data(), size_t(count) * bps);
    if (DeviceReads::silentRead({v_.cPath, sector, count, bps, bytes, &v_.path}))
        return true;
    // Chunk by chunk, as the search reads: a bad sector costs its chunk only, and each read
    // that fails is reported by its own rule. A failed read leaves zeros, which end no node.
    for (uint64_t c = 0; c < count; c += kSectorsPerChunk) {
        const uint64_t n = std::min<uint64_t>(kSectorsPerChunk, count - c);
        v_.readSector(sector + c, int(n), bytes.subspan(size_t(c) * bps, size_t(n) * bps));
    }
    return false;
}

int32_t CatalogFragmentSearch::nodeSectors()
{
    if (v_.catNodeSize <= 0)
        v_.catNodeSize = fallbackSectors(v_.u32BytesInSector);
    return v_.catNodeSize;
}

void CatalogFragmentSearch::nodeEndsAt(uint64_t lastSector, uint64_t groupStart, bool groupWhole)
{
    const uint64_t sectors = uint64_t(nodeSectors());
    // Nothing before the volume is read.
    if (lastSector - v_.HPlusVolStart < sectors - 1)
        return;
    const uint64_t firstSector = lastSector - (sectors - 1);
    const size_t bps = v_.u32BytesInSector;
    const size_t nodeBytes = size_t(sectors) * bps;
    if (groupWhole && firstSector >= groupStart) {
        std::span<const uint8_t> node = std::span<const uint8_t>(group_).subspan(size_t(firstSector - groupStart) * bps,
            nodeBytes);
        if (isFragmentLeaf(BTNodeView(node).descriptor()))
            processNode(node, firstSector);
        return;
    }
    // The descriptor first, from the node's first sector alone.
    scratch_.assign(bps, 0);
    if (!v_.readSector(firstSector, 1, scratch_) || !isFragmentLeaf(BTNodeView(scratch_).descriptor()))
        return;
    processCatFrags(firstSector);
}

void CatalogFragmentSearch::processCatFrags(uint64_t sector)
{
    const int32_t sectors = nodeSectors();
    scratch_.assign(size_t(sectors) * v_.u32BytesInSector, 0);
    if (scratch_.empty() || !v_.readSector(sector, sectors, scratch_))
        return;
    processNode(scratch_, sector);
}

bool CatalogFragmentSearch::getIfUnusedSectorForCatalogNode(uint64_t sector) const
{
    return !(v_.btreeForUsedCatNodeSector && v_.btreeForUsedCatNodeSector->retrieveKeyField(sector));
}

void CatalogFragmentSearch::processNode(std::span<const uint8_t> bytes, uint64_t sector)
{
    if (!getIfUnusedSectorForCatalogNode(sector))
        return;
    const BTNodeView node(bytes);
    const uint16_t count = node.recordCount().value_or(0);
    CatalogLeafRecord record;
    for (uint16_t i = 0; i < count && !v_.stopTreeThread; ++i) {
        CatalogFragmentRecord::Verdict verdict = CatalogFragmentRecord::read(node, i, bounds_, record);
        if (verdict == CatalogFragmentRecord::Verdict::End)
            return;
        if (verdict == CatalogFragmentRecord::Verdict::Take)
            take(record);
    }
}

void CatalogFragmentSearch::take(const CatalogLeafRecord& record)
{
    if (placedBefore(record))
        return;
    if (NewDirStore::OwnedTree node = record.isFolder ? makeFolder(record) : makeFile(record))
        file(std::move(node));
}

bool CatalogFragmentSearch::placedBefore(const CatalogLeafRecord& record)
{
    if (!placedGathered_) {
        placedGathered_ = true;
        std::vector<const NewDir*> pending;
        if (v_.dirRoot)
            pending.push_back(v_.dirRoot);
        while (!pending.empty()) {
            const NewDir* folder = pending.back();
            pending.pop_back();
            for (const NewDir* child : NewDirStore::children(folder)) {
                placed_.emplace(child->fileID, child);
                if (child->fileType == kNewDirFolder)
                    pending.push_back(child);
            }
        }
    }
    const uint16_t type = record.isFolder ? kNewDirFolder : kNewDirFile;
    const uint32_t id = record.isFolder ? record.folder.folderID : record.file.fileID;
    auto [at, end] = placed_.equal_range(id);
    for (; at != end; ++at) {
        const NewDir* n = at->second;
        if (n->fileType == type && NewDirStore::fileNameView(n) == record.name
            && (record.isFolder || n->fileSize == record.file.dataFork.logicalSize))
            return true;
    }
    return false;
}

NewDirStore::OwnedTree CatalogFragmentSearch::makeFolder(const CatalogLeafRecord& record)
{
    v_.maxFileID = std::max(v_.maxFileID, record.folder.folderID);
    return ScanTreeNodes::newEntry(v_, record);
}

NewDirStore::OwnedTree CatalogFragmentSearch::makeFile(const CatalogLeafRecord& record)
{
    const HFSPlusCatalogFile_& f = record.file;
    v_.maxFileID = std::max(v_.maxFileID, f.fileID);
    // The record's own eight at most; the overflow tree of a reformatted volume is not the
    // file's. Fewer than eight must make the fork's blocks, eight may fall short of them.
    const std::span<const HFSPlusExtentDescriptor_> listed = ForkExtents::beforeZeroStart(f.dataFork.extents);
    uint64_t blocks = 0;
    for (const HFSPlusExtentDescriptor_& d : listed)
        blocks += d.blockCount;
    if (listed.size() < 8 ? blocks != f.dataFork.totalBlocks : blocks > f.dataFork.totalBlocks)
        return nullptr;
    NewDirStore::OwnedTree node = ScanTreeNodes::newEntry(v_, record);
    for (const HFSPlusExtentDescriptor_& d : listed)
        NewDirStore::addDataExtStartBlock(d.startBlock, d.blockCount, node.get());
    return node;
}

void CatalogFragmentSearch::file(NewDirStore::OwnedTree node)
{
    if (!v_.btreeOrphAdvScanEntries)
        v_.btreeOrphAdvScanEntries = std::make_shared<BTreeTableClassOrph>();
    BTreeTableClassOrph& index = *v_.btreeOrphAdvScanEntries;
    uint32_t key = node->fileID;
    if (node->fileType == kNewDirFile) {
        // A file is nobody's parent, and a reformatted volume numbers its entries from 16
        // again, so a file under its own identifier could take a folder's place or hide an
        // old file of the same number. Files take keys of their own from the top down; a
        // second copy of one (identifier, folder and name alike) is freed.
        if (!filedFiles_.emplace(node->fileID, node->parentID, std::u16string(NewDirStore::fileNameView(node.get())))
                 .second)
            return;
        while (index.retrieveKeyField(spareKey_))
            --spareKey_;
        key = spareKey_--;
    } else if (index.retrieveKeyField(key)) {
        // The first folder of an identifier is kept; a later copy is freed.
        return;
    }
    index.insert(ItemTypeOrph(key, node.release()));
    ++v_.orphAdvScanEntriesTotal;
}
