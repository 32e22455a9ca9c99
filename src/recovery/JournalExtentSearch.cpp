/*
 * Searches the journal for copies of extents-overflow leaf nodes and adds their extents to files
 * that still lack blocks. A sector that looks like the start of such a node brings in the whole
 * node; takeNode steps through its records, and takeRecord finds the file of each and either
 * continues its extent list or keeps the extents as a separate fragment. Files are only looked up
 * in btree, so the tree must be built first.
 */
#include "JournalExtentSearch.h"

#include "BTNodeDescriptor_.h"
#include "BTreeTableClass.h"
#include "ByteReaders.h"
#include "HFSPlusExtentKey_.h"
#include "HfsPlusConversions.h"
#include "JournalReader.h"
#include "NewDirStore.h"
#include "ScanProgress.h"
#include "Volume.h"

#include <cstring>

namespace {

constexpr const char* kSearching = "Searching extra extents...";
constexpr size_t kFirstRecordAt = sizeof(BTNodeDescriptor_);
// A key of 12 bytes and eight descriptors of 8 bytes, which gives a fixed step from one record to
// the next.
constexpr size_t kRecordBytes = sizeof(HFSPlusExtentKey_) + sizeof(HFSPlusExtentRecord_);
constexpr size_t kExtentsPerRecord = 8;

static_assert(kRecordBytes == 76);

bool beginsExtentsLeafCopy(std::span<const uint8_t> sector)
{
    const uint8_t* s = sector.data();
    // Besides the descriptor fields, two keys in a row must have the right length, at bytes 14 and
    // 90, so a node with a single record does not normally pass. The size test comes first and
    // covers every byte read after it.
    return sector.size() >= kFirstRecordAt + kRecordBytes + 2 && int8_t(s[8]) == kBTLeafNode && s[9] == 1
        && readBE16(s + 10) != 0 && readBE16(s + 12) == 0 && readBE16(s + kFirstRecordAt) == kHFSPlusExtentKeyLength
        && readBE16(s + kFirstRecordAt + kRecordBytes) == kHFSPlusExtentKeyLength;
}

uint64_t blocksOf(const NewDir* file)
{
    // Summed in 64 bits, as several 32-bit counts together could overflow their own type.
    uint64_t blocks = 0;
    for (const ExtP* e = file->dataExtList; e; e = e->next)
        blocks += e->blockCount;
    return blocks;
}

} // namespace

void JournalExtentSearch::searchJournalForExtraExtents()
{
    JournalReader journal(v_, 0);
    const uint64_t n = journal.sectors();
    ScanProgress::startBar(kSearching, n);
    ScanProgress::send({{"TimeRemaining", ""}});
    ScanProgress::setUpTimer();
    estimate_.restart(n);

    // Node and block sizes are held in sectors. The block size stands in when the tree's node size
    // is not known; if neither is, nodeSectors is 0 and no sector is examined.
    const uint64_t nodeBytes = v_.extNodeSize > 0
        ? uint64_t(v_.extNodeSize) * journal.sectorBytes()
        : uint64_t(v_.blockSize > 0 ? v_.blockSize : 0) * journal.sectorBytes();
    const uint64_t nodeSectors = journal.sectorBytes() ? nodeBytes / journal.sectorBytes() : 0;
    for (uint64_t i = 0; i < n && !v_.stopTreeThread; ++i) {
        ScanProgress::offerBar(v_, kSearching, i, estimate_, i + 1);
        if (i < journal.headerSectors() || nodeSectors == 0)
            continue;
        std::span<const uint8_t> sector = journal.sector(i);
        if (sector.empty() || !beginsExtentsLeafCopy(sector))
            continue;
        if (std::span<const uint8_t> node = journal.startingAt(i, nodeSectors); !node.empty())
            takeNode(node);
        // Moves to the last sector of the node, and the loop's own step goes past it: from 100
        // with 8 sectors to 107, then 108. This happens even when the node could not be obtained.
        i += nodeSectors - 1;
    }
}

void JournalExtentSearch::takeNode(std::span<const uint8_t> node)
{
    // The bound leaves more room than the 76 bytes of a record, so takeRecord stays inside the
    // node.
    for (size_t o = kFirstRecordAt; o + 80 < node.size(); o += kRecordBytes) {
        // Past the records the node's free space reads 0; a key of another length is no
        // extents record.
        if (readBE16(node.data() + o) != kHFSPlusExtentKeyLength)
            return;
        takeRecord(node.data() + o);
    }
}

void JournalExtentSearch::takeRecord(const uint8_t* record)
{
    HFSPlusExtentKey_ key{};
    std::memcpy(&key, record, sizeof key);
    HfsPlusConversions::convertHPlusExtentKey(key);
    // Extents of the resource fork are not collected.
    if (key.forkType != kHFSDataForkType || !v_.btree)
        return;
    const ItemType* item = v_.btree->retrieveKeyField(key.fileID);
    NewDir* file = item ? item->dir() : nullptr;
    if (!file || file->fileType != kNewDirFile)
        return;
    const uint64_t blocks = blocksOf(file);
    // The file needs nothing more once its listed blocks cover its size. With 512-byte sectors and
    // 8 sectors to a block, 10 blocks hold 40960 bytes: enough for a file of 40000, not for one of
    // 50000.
    if (uint64_t(v_.u32BytesInSector) * uint64_t(v_.blockSize > 0 ? v_.blockSize : 0) * blocks >= file->fileSize)
        return;
    // All eight descriptors, empty ones too, each read on its own: the record's conversion
    // would stop at the first zero start.
    const uint8_t* descriptors = record + sizeof(HFSPlusExtentKey_);
    auto startOf = [&](size_t k) { return readBE32(descriptors + 8 * k); };
    auto countOf = [&](size_t k) { return readBE32(descriptors + 8 * k + 4); };
    // The key's start block is a position within the fork. With 800 blocks listed, a record
    // starting at 800 follows on directly. Once it is appended the sum grows, so another copy of
    // it starts too low and is ignored.
    if (key.startBlock == blocks) {
        if (blocks == 0)
            return;
        for (size_t k = 0; k < kExtentsPerRecord; ++k)
            NewDirStore::addDataExtStartBlock(startOf(k), countOf(k), file);
    } else if (key.startBlock > blocks) {
        // There is a gap: a record starting at 1600 after 800 listed blocks lacks the 800 between.
        // It is kept apart with its position, since appending it would shift the file's data.
        auto* fragment = new ExtCompP{};
        fragment->startBlock = key.startBlock;
        if (blocks != 0)
            for (size_t k = 0; k < kExtentsPerRecord; ++k)
                NewDirStore::addDataExtCompEXTP(new ExtP{startOf(k), countOf(k)}, fragment);
        NewDirStore::addDataExtComp(fragment, file);
    }
}
