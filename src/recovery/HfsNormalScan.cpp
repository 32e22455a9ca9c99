/*
 * Builds the tree of files and folders from the catalog's leaf nodes. The walk hands each node to
 * processLeaf, which passes the records that read well to takeRecord; that looks the parent up in
 * btree and links the new node below it, or keeps it as an orphan. The root has to be in btree
 * before the walk, or the entries directly below it would find no parent. A new node is owned by
 * its OwnedTree until it is released to the tree or to btreeOrph.
 */
#include "HfsNormalScan.h"

#include "BTNodeView.h"
#include "BTreeTableClass.h"
#include "BTreeTableClassOrph.h"
#include "BTreeTableClassUInt32.h"
#include "NewDirStore.h"
#include "ScanProgress.h"
#include "ScanTreeNodes.h"
#include "Volume.h"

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
    // leafRecords counts entries, half of the records, while the estimate is fed with records
    // read; 500 entries therefore make 1000. The product is widened first so that it cannot
    // overflow.
    estimate_.restart(2 * uint64_t(v_.leafRecords));
    // An index that makeRoot has already filled is kept; a new one starts empty.
    if (!v_.btree)
        v_.btree = std::make_shared<BTreeTableClass>();
    walk_.run([this](const BTNodeView& node, CatalogLeafRecord::Mode mode) { processLeaf(node, mode); });

    // Puts the bar at its maximum whatever number of entries was reached, also after a stop.
    DictRef end = Dict::make({{"Progress Status", "default"}, {"BarDoubleValue", Value::unsignedInteger(v_.leafRecords)}});
    ScanProgress::putCounters(*end, v_);
    ScanProgress::send(end);
    return true;
}

void HfsNormalScan::processLeaf(const BTNodeView& node, CatalogLeafRecord::Mode mode)
{
    // A node whose record count cannot be read is treated as empty. Below, a record that is
    // refused costs only itself, and the stop request is tested before each one.
    const uint16_t count = node.recordCount().value_or(0);
    for (uint16_t i = 0; i < count && !v_.stopTreeThread; ++i)
        if (std::optional<CatalogLeafRecord> record = CatalogLeafRecord::read(node, i, mode, bounds_))
            takeRecord(*record);
}

void HfsNormalScan::takeRecord(const CatalogLeafRecord& record)
{
    NewDir* parent = nullptr;
    // Only a folder can be a parent: an identifier that belongs to a file leaves the record an
    // orphan.
    if (ItemType* item = v_.btree->retrieveKeyField(record.key.parentID))
        if (item->dir() && item->dir()->fileType == kNewDirFolder)
            parent = item->dir();

    NewDirStore::OwnedTree made =
        record.isFolder ? makeFolder(record, parent) : ScanTreeNodes::newCatalogFile(v_, record, parent);
    // Leaves before any counter changes, so the counts hold only nodes that were kept.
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
            // A start block of 0 stands for no usable extent and is not indexed. The index itself
            // is optional.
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
        // A path can only be built from a known parent, so an orphan folder gets none here.
        NewDirStore::setPathName(std::u16string_view(ScanTreeNodes::pathBelow(parent)), node.get());
        node->pndirPointer = parent;
    }
    return node;
}

bool HfsNormalScan::keepOrphan(NewDirStore::OwnedTree node)
{
    if (!v_.btreeOrph)
        v_.btreeOrph = std::make_shared<BTreeTableClassOrph>();
    // The same entry read twice (a stale copy of a node) is placed once.
    if (v_.btreeOrph->retrieveKeyField(node->fileID))
        return false;
    // Read before the release below: the order in which arguments are evaluated is not fixed, and
    // node is null once released.
    const uint32_t id = node->fileID;
    v_.btreeOrph->insert(ItemTypeOrph(id, node.release()));
    ++v_.orphEntriesTotal;
    return true;
}

void HfsNormalScan::nodeMadeProgress()
{
    // During the first node no earlier records are counted, so there is nothing yet to base a
    // remaining time on.
    const uint64_t recordsBeforeNode = walk_.recordsBeforeNode();
    if (recordsBeforeNode == 0)
        return;
    // Two scales are in use: the time is worked out from records in finished nodes, the bar from
    // entries made, whose maximum is leafRecords.
    ScanProgress::handOver(v_, [&](Dict& d) {
        d.setObject(estimate_.text(recordsBeforeNode), "TimeRemaining");
        d.setObject("default", "Progress Status");
        ScanProgress::putCounters(d, v_);
        d.setObject(Value::unsignedInteger(v_.entryCount), "BarDoubleValue");
    });
}
