/*
 * Searches the journal for old copies of catalog leaf nodes and turns their records into deleted
 * entries. A cheap test on a single sector comes first; only when it passes is the whole node
 * fetched and its descriptor checked. processNode then reads the records, takeFolder and takeFile
 * drop what is already known or live, and place links or parks the rest. The search adds to the
 * tree in btree and depends on catNodeSize, so the catalog header must have been read before it.
 */
#include "JournalCatalogSearch.h"

#include "BTNodeDescriptor_.h"
#include "BTNodeView.h"
#include "BTreeTableClass.h"
#include "BTreeTableClassOrph.h"
#include "ByteReaders.h"
#include "CatalogFragmentRecord.h"
#include "ForkExtents.h"
#include "HfsPlusConversions.h"
#include "JournalReader.h"
#include "ScanProgress.h"
#include "ScanTreeNodes.h"
#include "Volume.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kFirstRecordOffset = sizeof(BTNodeDescriptor_);

// A catalog node's last sector: record 0's offset last, a later record's before it.
bool endsNodeCopy(std::span<const uint8_t> sector)
{
    const uint8_t* end = sector.data() + sector.size();
    // The offset table grows backwards from the node's end in two-byte steps. A node with one
    // record of 100 bytes ends with 114, where its free space starts, followed by 14.
    return readBE16(end - 2) == kFirstRecordOffset && readBE16(end - 4) > kFirstRecordOffset;
}

bool isLeafCopy(std::span<const uint8_t> node)
{
    BTNodeDescriptor_ d{};
    // Copied out, so that the conversion changes a local descriptor and not the journal bytes, and
    // alignment does not matter.
    std::memcpy(&d, node.data(), sizeof d);
    HfsPlusConversions::convertBTNodeDesc(d);
    // Other data can end in fitting bytes by chance, so the descriptor has to agree as well.
    // Leaves are at height 1 in an HFS+ tree.
    return d.height == 1 && d.kind == kBTLeafNode && d.numRecords >= 1 && d.numRecords <= 254 && d.reserved == 0;
}

} // namespace

JournalCatalogSearch::JournalCatalogSearch(Volume& v) : v_(v), bounds_(CatalogLeafRecord::boundsOf(v))
{
}

void JournalCatalogSearch::searchCatFragsForDeletedFiles()
{
    // The counts start again for this search, while the tree and the highest identifier are kept.
    v_.fileCount = v_.folderCount = v_.entryCount = 0;
    v_.dataSize = 0;
    // What the orphan pass cannot place after this search goes to "Lost Folders".
    v_.orphanFoldersToLostFolders = true;
    // Without a node size the value is 0: the loop below then only moves the progress bar and
    // examines no sector.
    const uint32_t nodeSectors = v_.catNodeSize > 0 ? uint32_t(v_.catNodeSize) : 0;
    // The number of sectors a copy has before its last one: 7 for a node of 8.
    JournalReader journal(v_, nodeSectors > 0 ? nodeSectors - 1 : 0);
    const uint64_t n = journal.sectors();
    ScanProgress::startBar("default", n);
    ScanProgress::send({{"TimeRemaining", ""}});
    ScanProgress::setUpTimer();
    estimate_.restart(n);

    for (uint64_t i = 0; i < n && !v_.stopTreeThread; ++i) {
        // Offered before the sector is judged, so that the bar also advances over those skipped.
        ScanProgress::offerBar(v_, "default", i, estimate_, i + 1);
        // No copy ends inside the journal header.
        if (i < journal.headerSectors() || nodeSectors == 0)
            continue;
        std::span<const uint8_t> sector = journal.sector(i);
        if (sector.empty() || !endsNodeCopy(sector))
            continue;
        // Sector i is the last of the copy: with 8 sectors and i at 100 the node begins at 93,
        // unless it wraps. The loop still moves on by one sector, since another copy may end at
        // any later one.
        std::span<const uint8_t> node = journal.endingAt(i, nodeSectors);
        if (!node.empty() && isLeafCopy(node))
            processNode(node, estimate_.text(i + 1));
    }
}

void JournalCatalogSearch::processCatFragForDeletedFiles(uint64_t sector,
    const std::optional<std::string>& timeRemaining)
{
    if (v_.catNodeSize <= 0)
        return;
    std::vector<uint8_t> node(size_t(v_.catNodeSize) * v_.u32BytesInSector, 0);
    // A copy that cannot be read is skipped, not taken from zeros.
    if (v_.readSector(sector, v_.catNodeSize, node))
        processNode(node, timeRemaining);
}

void JournalCatalogSearch::processNode(std::span<const uint8_t> node, const std::optional<std::string>& timeRemaining)
{
    DictRef start = Dict::make({{"Progress Status", "default"}});
    if (timeRemaining)
        start->setObject(*timeRemaining, "TimeRemaining");
    ScanProgress::send(start);

    const BTNodeView view(node);
    const uint16_t count = view.recordCount().value_or(0);
    CatalogLeafRecord record;
    for (uint16_t i = 0; i < count && !v_.stopTreeThread; ++i) {
        const CatalogFragmentRecord::Verdict verdict = CatalogFragmentRecord::readJournalCopy(view, i, bounds_, record);
        // End gives up the rest of the node, while a verdict that is neither End nor Take passes
        // over one record only.
        if (verdict == CatalogFragmentRecord::Verdict::End)
            break;
        if (verdict == CatalogFragmentRecord::Verdict::Take && record.isFolder)
            takeFolder(record);
        else if (verdict == CatalogFragmentRecord::Verdict::Take)
            takeFile(record);
    }

    DictRef end = Dict::make();
    if (timeRemaining)
        end->setObject(*timeRemaining, "TimeRemaining");
    end->setObject("default", "Progress Status");
    ScanProgress::putCounters(*end, v_);
    ScanProgress::send(end);
}

bool JournalCatalogSearch::known(uint32_t id) const
{
    // Both indexes are asked, because an entry still waiting for its parent is held in btreeOrph.
    return (v_.btree && v_.btree->retrieveKeyField(id)) || (v_.btreeOrph && v_.btreeOrph->retrieveKeyField(id));
}

void JournalCatalogSearch::takeFolder(const CatalogLeafRecord& record)
{
    const HFSPlusCatalogFolder_& f = record.folder;
    if (known(f.folderID))
        return;
    NewDirStore::OwnedTree folder = ScanTreeNodes::newEntry(v_, record);
    // Indexed like every folder placed, so that what the orphan pass hangs in it is too.
    folder->btree = v_.btree.get();
    folder->deleted = 1;
    if (f.folderID > v_.maxFileID)
        v_.maxFileID = f.folderID;
    ++v_.folderCount;
    ++v_.entryCount;
    place(std::move(folder));
}

void JournalCatalogSearch::takeFile(const CatalogLeafRecord& record)
{
    const HFSPlusCatalogFile_& f = record.file;
    if (known(f.fileID))
        return;
    // Raised before the tests below, so the identifier of a file that is then dropped still
    // counts.
    if (f.fileID > v_.maxFileID)
        v_.maxFileID = f.fileID;
    const HFSPlusForkData_& data = f.dataFork;
    // A file with no data, or with no usable first extent, leaves nothing to recover and is not
    // made a node.
    if (data.logicalSize == 0 || data.totalBlocks == 0 || data.extents[0].startBlock == 0
        || data.extents[0].blockCount == 0)
        return;
    NewDirStore::OwnedTree file = ScanTreeNodes::newEntry(v_, record);
    // The further extents are looked for in the journal's extents-overflow copies.
    for (const HFSPlusExtentDescriptor_& d : ForkExtents::beforeZeroStart(data.extents))
        NewDirStore::addDataExtStartBlock(d.startBlock, d.blockCount, file.get());
    // Tested only now because the comparison needs the name and size of a finished node; returning
    // frees it.
    if (isLiveFile(file.get()))
        return;
    file->deleted = 1;
    ++v_.fileCount;
    ++v_.entryCount;
    v_.dataSize += file->fileSize;
    place(std::move(file));
}

bool JournalCatalogSearch::isLiveFile(const NewDir* file) const
{
    // Without an index of live files none can be recognised, and the record is taken as deleted.
    if (!v_.btreeNormalScan)
        return false;
    const ItemType* live = v_.btreeNormalScan->retrieveKeyField(file->fileID);
    // Size and name must both agree, since the identifier alone does not prove the same content: a
    // copy of 4096 bytes is kept as deleted when the live file has 8192.
    return live && live->dir() && live->dir()->fileSize == file->fileSize
        && NewDirStore::fileNameView(live->dir()) == NewDirStore::fileNameView(file);
}

void JournalCatalogSearch::place(NewDirStore::OwnedTree node)
{
    NewDir* parent = nullptr;
    if (v_.btree)
        if (ItemType* item = v_.btree->retrieveKeyField(node->parentID);
            item && item->dir() && item->dir()->fileType == kNewDirFolder)
            parent = item->dir();
    if (parent) {
        NewDir* n = node.release();
        ScanTreeNodes::addToTotalsFrom(parent, n);
        n->pndirPointer = parent;
        // Indexes the node as well as linking it, so that known() finds it and later records can
        // be placed below it.
        NewDirStore::addChildUpdateBTree(n, parent);
        return;
    }
    if (!v_.btreeOrph)
        v_.btreeOrph = std::make_shared<BTreeTableClassOrph>();
    // Taken before the release empties node. No duplicate test is needed here, as both callers ask
    // known() first.
    const uint32_t id = node->fileID;
    v_.btreeOrph->insert(ItemTypeOrph(id, node.release()));
    ++v_.orphEntriesTotal;
}
