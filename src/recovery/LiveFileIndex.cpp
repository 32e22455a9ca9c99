/*
 * Walks the live catalog's leaves and stores a node for each file found in btreeNormalScan, keyed
 * by file identifier. The node searches run before the walk, which starts only when the catalog's
 * first leaf and node size are known. The walk hands every leaf to a callback that reads its
 * records, and each file indexed offers a progress update. A node belongs to this code until it is
 * inserted.
 */
#include "LiveFileIndex.h"

#include "BTNodeView.h"
#include "BTreeTableClass.h"
#include "CatalogNodeSearch.h"
#include "ScanProgress.h"
#include "ScanTreeNodes.h"
#include "Volume.h"

namespace {

// The counters stay 0 while the index is made: it finds nothing to recover.
void putZeroCounters(Dict& d)
{
    for (const char* key : {"Folders", "Files", "Entries Found", "Data"})
        d.setObject(Value::integer(0), key);
}

} // namespace

LiveFileIndex::LiveFileIndex(Volume& volume) : v_(volume), bounds_(CatalogLeafRecord::boundsOf(volume))
{
}

void LiveFileIndex::startMakingTreeDeletedFileScan()
{
    v_.aborting = false;
    v_.startPreventingSleep();
    CatalogNodeSearch(v_).runSearches();
    v_.stopPreventingSleep();
    if (v_.firstLeafNode != 0 && v_.catNodeSize != 0) {
        v_.startPreventingSleep();
        makeTreeDeletedFileScan();
        v_.stopPreventingSleep();
    }
}

bool LiveFileIndex::makeTreeDeletedFileScan()
{
    ScanProgress::setUpTimer();
    readFilesAndFoldersDeletedFileScan();
    ScanProgress::invalidateTimer();
    return true;
}

bool LiveFileIndex::readFilesAndFoldersDeletedFileScan()
{
    ScanProgress::send({{"Progress Status", "default"}, {"Progress Type", Value::integer(1)},
        {"BarMaxValue", Value::unsignedInteger(v_.leafRecords)}});
    ScanProgress::send({{"TimeRemaining", ""}});
    estimate_.restart(2 * uint64_t(v_.leafRecords));
    examined_ = 0;
    // An index that is already there is kept, and its identifiers count as taken.
    if (!v_.btreeNormalScan)
        v_.btreeNormalScan = std::make_shared<BTreeTableClass>();
    walk_.run([this](const BTNodeView& node, CatalogLeafRecord::Mode mode) { processLeaf(node, mode); });

    // The closing message fills the bar even when the walk was stopped or some records could not
    // be read.
    DictRef end =
        Dict::make({{"Progress Status", "default"}, {"BarDoubleValue", Value::unsignedInteger(v_.leafRecords)}});
    putZeroCounters(*end);
    ScanProgress::send(end);
    return true;
}

void LiveFileIndex::processLeaf(const BTNodeView& node, CatalogLeafRecord::Mode mode)
{
    const uint16_t count = node.recordCount().value_or(0);
    // The stop flag is tested before each record, so a stop takes effect inside a leaf. A node
    // without a record count is treated as empty.
    for (uint16_t i = 0; i < count && !v_.stopTreeThread; ++i) {
        std::optional<CatalogLeafRecord> record = CatalogLeafRecord::read(node, i, mode, bounds_);
        if (!record)
            continue;
        // Folders count too, because the bar's maximum is the number of all leaf records.
        ++examined_;
        if (record->isFolder)
            continue;
        NewDirStore::OwnedTree file = ScanTreeNodes::newCatalogFile(v_, *record, nullptr);
        // The first record of an identifier is the one indexed; a second one goes with its
        // owner here.
        if (!file || v_.btreeNormalScan->retrieveKeyField(file->fileID))
            continue;
        // The identifier is copied first: release() empties file, and the order in which the
        // arguments below are evaluated is not fixed, so file->fileID there could read through
        // null.
        const uint32_t id = file->fileID;
        v_.btreeNormalScan->insert(ItemType(id, file.release()));
        indexedProgress();
    }
}

void LiveFileIndex::indexedProgress()
{
    // With no record seen yet there is nothing to base a remaining time on.
    const uint64_t seen = walk_.recordsSeen();
    if (seen == 0)
        return;
    ScanProgress::handOver(v_, [&](Dict& d) {
        d.setObject(estimate_.text(seen), "TimeRemaining");
        d.setObject("default", "Progress Status");
        putZeroCounters(d);
        d.setObject(Value::unsignedInteger(examined_), "BarDoubleValue");
    });
}
