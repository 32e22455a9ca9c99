#include "HfsNormalScan.h"

#include "BTNodeView.h"
#include "BTreeTableClass.h"
#include "BTreeTableClassOrph.h"
#include "BTreeTableClassUInt32.h"
#include "CatalogNodes.h"
#include "ForkExtents.h"
#include "NewDirStore.h"
#include "ScanProgress.h"
#include "ScanTreeNodes.h"
#include "Volume.h"

#include <optional>

namespace {

using Mode = CatalogLeafRecord::Mode;

// The entries of the two node lists, each taken once, in order: the index's list first,
// then, for good, the list of every leaf of the file.
class LeafLists {
public:
    explicit LeafLists(const Volume& v) : index_(v.leafNodePointerArray), total_(v.leafNodePointerTotalArray) {}

    bool fromTotalList() const { return fromTotal_; }
    std::optional<uint32_t> next()
    {
        if (!fromTotal_) {
            if (index_ && nextIndex_ < index_->count())
                return index_->objectAtIndex(nextIndex_++).number().unsignedIntValue();
            fromTotal_ = true;
        }
        if (total_ && nextTotal_ < total_->count())
            return total_->objectAtIndex(nextTotal_++).number().unsignedIntValue();
        return std::nullopt;
    }

private:
    ArrayRef index_;
    ArrayRef total_;
    size_t nextIndex_ = 0;
    size_t nextTotal_ = 0;
    bool fromTotal_ = false;
};

} // namespace

HfsNormalScan::HfsNormalScan(Volume& volume) : v_(volume), bounds_(CatalogLeafRecord::boundsOf(volume)) {}

bool HfsNormalScan::makeTree()
{
    ScanTreeNodes::makeRoot(v_);
    ScanProgress::setUpTimer();
    readFilesAndFolders();
    ScanProgress::invalidateTimer();
    return true;
}

bool HfsNormalScan::readFilesAndFolders()
{
    ScanProgress::send({{"Progress Status", "default"}, {"Progress Type", Value::integer(1)},
        {"BarMaxValue", Value::unsignedInteger(v_.leafRecords)}});
    ScanProgress::send({{"TimeRemaining", ""}});
    estimate_.restart(2 * uint64_t(v_.leafRecords));
    recordsSeen_ = recordsBeforeNode_ = 0;
    if (!v_.btree)
        v_.btree = std::make_shared<BTreeTableClass>();
    if (!v_.btreeForUsedCatNodeSector)
        v_.btreeForUsedCatNodeSector = std::make_shared<BTreeTableClassUInt32>();
    BTreeTableClassUInt32& used = *v_.btreeForUsedCatNodeSector;

    LeafLists lists(v_);
    std::vector<uint8_t> buffer;
    std::optional<uint32_t> current;
    if (v_.firstLeafNode != 0 && v_.catNodeSize > 0)
        current = v_.firstLeafNode;
    while (current && *current != 0 && !v_.stopTreeThread) {
        const bool total = lists.fromTotalList();
        const uint64_t sector = v_.catNodeToSector(*current);
        const bool read = CatalogNodes::readNodeAtSector(v_, sector, buffer) == HfsReadResult::Ok;
        BTNodeView node(buffer);
        const BTNodeDescriptor_ desc = node.descriptor();
        // Unread, not a leaf, or more records than fit: no link of it is trusted.
        if (!read || !CatalogNodes::verifyLeafNodeDesc(desc) || !node.recordCount()) {
            current = lists.next();
            continue;
        }
        // A leaf read before is passed over, and so is where its link leads: that was read
        // with it, or the lists hold it. A chain that loops thus ends in the lists.
        if (used.retrieveKeyField(sector)) {
            current = lists.next();
            continue;
        }
        used.insert(ItemTypeUInt32(sector));
        recordsBeforeNode_ = recordsSeen_;
        recordsSeen_ += desc.numRecords;
        processLeaf(node, total ? Mode::Total : Mode::Chain);
        if (total)
            current = lists.next();
        else if (desc.fLink != 0)
            current = desc.fLink;
        else if (recordsSeen_ >= 2 * uint64_t(v_.leafRecords))
            break;
        else
            current = lists.next();
    }

    DictRef end = Dict::make({{"Progress Status", "default"}, {"BarDoubleValue", Value::unsignedInteger(v_.leafRecords)}});
    ScanProgress::putCounters(*end, v_);
    ScanProgress::send(end);
    return true;
}

void HfsNormalScan::processLeaf(const BTNodeView& node, CatalogLeafRecord::Mode mode)
{
    const uint16_t count = node.recordCount().value_or(0);
    for (uint16_t i = 0; i < count && !v_.stopTreeThread; ++i)
        if (std::optional<CatalogLeafRecord> record = CatalogLeafRecord::read(node, i, mode, bounds_))
            takeRecord(*record);
}

void HfsNormalScan::takeRecord(const CatalogLeafRecord& record)
{
    NewDir* parent = nullptr;
    if (ItemType* item = v_.btree->retrieveKeyField(record.key.parentID))
        if (item->dir() && item->dir()->fileType == kNewDirFolder)
            parent = item->dir();

    NewDirStore::OwnedTree made = record.isFolder ? makeFolder(record, parent) : makeFile(record, parent);
    if (!made)
        return;
    if (parent) {
        NewDir* node = made.release();
        ScanTreeNodes::addToTotalsFrom(parent, node);
        if (record.isFolder) {
            ++v_.folderCount;
            NewDirStore::addChildUpdateBTree(node, parent);
        } else {
            ++v_.fileCount;
            v_.dataSize += record.file.dataFork.logicalSize;
            if (node->dataExtList && node->dataExtList->startBlock != 0 && v_.btreeFirstFileBlock)
                v_.btreeFirstFileBlock->insert(ItemTypeUInt32(uint32_t(node->dataExtList->startBlock)));
            NewDirStore::addChild(node, parent);
        }
        ++v_.entryCount;
    } else {
        if (!keepOrphan(std::move(made)))
            return;
        if (record.isFolder) {
            ++v_.folderCount;
        } else {
            ++v_.fileCount;
            v_.dataSize += record.file.dataFork.logicalSize + record.file.resourceFork.logicalSize;
            if (v_.btreeFirstFileBlock)
                v_.btreeFirstFileBlock->insert(ItemTypeUInt32(record.file.dataFork.extents[0].startBlock));
        }
        ++v_.entryCount;
    }
    nodeMadeProgress();
}

NewDirStore::OwnedTree HfsNormalScan::makeFolder(const CatalogLeafRecord& record, NewDir* parent)
{
    NewDirStore::OwnedTree node = ScanTreeNodes::newEntry(v_, record);
    node->btree = v_.btree.get();
    if (node->fileID > v_.maxFileID)
        v_.maxFileID = node->fileID;
    if (parent) {
        NewDirStore::setPathName(std::u16string_view(ScanTreeNodes::pathBelow(parent)), node.get());
        node->pndirPointer = parent;
    }
    return node;
}

NewDirStore::OwnedTree HfsNormalScan::makeFile(const CatalogLeafRecord& record, NewDir* parent)
{
    const HFSPlusCatalogFile_& f = record.file;
    if (f.fileID > v_.maxFileID)
        v_.maxFileID = f.fileID;
    // The record's extents, then the overflow tree's once all eight are used; together they
    // must make the fork's block count.
    const std::span<const HFSPlusExtentDescriptor_> listed = ForkExtents::beforeZeroStart(f.dataFork.extents);
    const uint32_t totalBlocks = f.dataFork.totalBlocks;
    uint64_t blocks = 0;
    for (const HFSPlusExtentDescriptor_& d : listed)
        blocks += d.blockCount;
    ExtentsOverflowLookup::Result more;
    if (listed.size() == 8 && blocks < totalBlocks) {
        more = v_.extentsForID(f.fileID, 0, uint32_t(blocks), totalBlocks);
        blocks += ForkExtents::blocksIn(more.extents);
    }
    if (blocks != totalBlocks)
        return nullptr;

    NewDirStore::OwnedTree node = ScanTreeNodes::newEntry(v_, record);
    node->pndirPointer = parent;
    for (const HFSPlusExtentDescriptor_& d : listed)
        NewDirStore::addDataExtStartBlock(d.startBlock, d.blockCount, node.get());
    for (const Extent& e : more.extents)
        NewDirStore::addDataExtStartBlock(e.startBlock, e.blockCount, node.get());
    return node;
}

bool HfsNormalScan::keepOrphan(NewDirStore::OwnedTree node)
{
    if (!v_.btreeOrph)
        v_.btreeOrph = std::make_shared<BTreeTableClassOrph>();
    // The same entry read twice (a stale copy of a node) is placed once.
    if (v_.btreeOrph->retrieveKeyField(node->fileID))
        return false;
    const uint32_t id = node->fileID;
    v_.btreeOrph->insert(ItemTypeOrph(id, node.release()));
    ++v_.orphEntriesTotal;
    return true;
}

void HfsNormalScan::nodeMadeProgress()
{
    if (recordsBeforeNode_ == 0)
        return;
    ScanProgress::handOver(v_, [this](Dict& d) {
        d.setObject(estimate_.text(recordsBeforeNode_), "TimeRemaining");
        d.setObject("default", "Progress Status");
        ScanProgress::putCounters(d, v_);
        d.setObject(Value::unsignedInteger(v_.entryCount), "BarDoubleValue");
    });
}
