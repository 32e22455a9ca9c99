/*
 * Checks what three Qt table models show, and in which rows, once records reach them through
 * reload. The drive cases either build a sample machine in a fake system tree, let
 * DriveListBuilder turn it into disk, volume and HFS-only arrays and load those under several scan
 * modes, or make a few records by hand. The other cases load plain arrays of records. Each test
 * attaches a QAbstractItemModelTester before its first reload, so a broken model contract aborts
 * at the reload that causes it, and then reads the rows back through index, data or record.
 */
#include "DriveListBuilder.h"
#include "DrivesTableModel.h"
#include "FakeSystemTree.h"
#include "InMemoryDevice.h"
#include "LinuxMediaRegistry.h"
#include "LinuxMountTable.h"
#include "RecordRole.h"
#include "RecordTableModel.h"
#include "SampleMachine.h"
#include "VolumeSearchTableModel.h"

#include <QAbstractItemModelTester>
#include <QBrush>

#include <gtest/gtest.h>

namespace {

Value u(uint64_t n)
{
    return Value::unsignedInteger(n);
}

// The drive list of the sample machine, every mounted volume readable.
class SampleMachineTables : public ::testing::Test {
protected:
    // registry and mounts took the tree's root when the fixture was constructed, before build ran,
    // so the tree has to be filled before the builder uses them.
    void SetUp() override
    {
        SampleMachine::build(tree);
        SampleMachine::serveVolumes(device);
        DriveList list = DriveListBuilder(registry, mounts, "").initialDriveList();
        // Lists takes its arrays by position: disks, then volumes, then HFS volumes. Swapping two
        // of them still compiles and shows up only as wrong rows.
        lists = {list.driveDictArray, list.volumeDictArray, list.volumeDictArrayHFSOnly};
    }

    // The "Path" of each row, "(none)" for a row without a record.
    std::vector<std::string> rowPaths(const DrivesTableModel& model) const
    {
        std::vector<std::string> out;
        for (int row = 0; row < model.rowCount(); ++row) {
            // An invalid variant converts to a null DictRef, which is how an empty row becomes
            // "(none)". The suffix depends on the WhetherVolume key being present, not on its
            // value. It keeps the disk /dev/mmcblk1 apart from the volume with the same path.
            DictRef r = model.index(row, 0).data(RecordRole).value<DictRef>();
            out.push_back(r ? r->stringForKey("Path") + (r->contains("WhetherVolume") ? " volume" : "") : "(none)");
        }
        return out;
    }

    // tree stands before registry and mounts because members are initialised in declaration order
    // and both take tree.root().
    FakeSystemTree tree;
    InMemoryDevice device;
    LinuxMediaRegistry registry{tree.root()};
    LinuxMountTable mounts{tree.root()};
    DrivesTableModel::Lists lists;
};

using Paths = std::vector<std::string>;

// Order counts, as the vectors are compared element by element. The two arrays do not agree on it:
// mmcblk1 comes after nvme0n1p1 here but before nvme0n1 among the disks, and mode 3 follows the
// disks.
const Paths kVolumes = {"/dev/sda1 volume", "/dev/sdb1 volume", "/dev/mmcblk0p1 volume", "/dev/nvme0n1p1 volume",
    "/dev/mmcblk1 volume"};
const Paths kDisks = {"/dev/loop0", "/dev/sda", "/dev/sdb", "/dev/mmcblk0", "/dev/mmcblk1", "/dev/dm-0", "/dev/nvme0n1"};

} // namespace

TEST_F(SampleMachineTables, RowsByScanMode)
{
    DrivesTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Modes 0, 1 and 2 give the same five volumes, 4 the disks and 5 the HFS volumes. The values
    // just outside the range, -1 and 6, must give an empty table.
    const std::pair<int, Paths> cases[] = {{0, kVolumes}, {1, kVolumes}, {2, kVolumes}, {4, kDisks},
        {5, {"/dev/sda1 volume", "/dev/nvme0n1p1 volume"}},
        // Each disk followed by its volumes; the whole-disk FAT card is a disk and its own volume.
        {3, {"/dev/loop0", "/dev/sda", "/dev/sda1 volume", "/dev/sdb", "/dev/sdb1 volume", "/dev/mmcblk0",
                "/dev/mmcblk0p1 volume", "/dev/mmcblk1", "/dev/mmcblk1 volume", "/dev/dm-0", "/dev/nvme0n1",
                "/dev/nvme0n1p1 volume"}},
        {-1, {}}, {6, {}}};
    for (const auto& [scanMode, paths] : cases) {
        model.reload(lists, scanMode, false);
        EXPECT_EQ(rowPaths(model), paths) << "scanMode " << scanMode;
        // The last argument empties the model in every mode tried, so the next pass of the loop
        // starts from zero rows and its reload has to bring them all back.
        model.reload(lists, scanMode, true);
        EXPECT_EQ(model.rowCount(), 0) << "no rows while the list is rebuilt, scanMode " << scanMode;
    }
    // Mode 5 shows the HFS+ volumes only, though it has a cell for every mounted volume.
    EXPECT_EQ(DrivesTableModel::numberOfCells(lists, 5), 5u);
    // 7 disks and 5 volumes make the 12 cells of mode 3, equal to its row count. Of the modes
    // checked here only 5 has differing numbers: 5 cells against 2 rows.
    EXPECT_EQ(DrivesTableModel::numberOfCells(lists, 3), 12u);
    EXPECT_EQ(DrivesTableModel::numberOfCells(lists, 4), 7u);
    EXPECT_EQ(DrivesTableModel::numberOfCells(lists, -1), 0u);
}

TEST_F(SampleMachineTables, TheRowsAreTheListsOwnRecords)
{
    DrivesTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.reload(lists, 0, false);
    // Row n must give entry n of the volume array, so mode 0 neither reorders nor skips.
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.index(row, 0).data(RecordRole).value<DictRef>(),
            lists.volumeDictArray->objectAtIndex(static_cast<size_t>(row)).dict());
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Mac Data"));
    model.reload(lists, 4, false);
    // Row 1 is /dev/sda in the disk mode, since /dev/loop0 takes row 0.
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Kestrel SSD 500GB KS500A0001 RVT02B6Q"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Drives"));
    // One past the last row: record answers null there.
    EXPECT_EQ(model.record(model.rowCount()), nullptr);
}

TEST(DrivesTableModel, DisksWithVolumesFollowTheirRowNumbers)
{
    auto record = [](std::initializer_list<std::pair<const std::string, Value>> keys) { return Dict::make(keys); };
    // The index counts rows of the combined table from 0, disks and volumes together: a is 0, its
    // volumes are 1 and 2, b is 3.
    DictRef a1 = record({{"WhetherVolume", Value::boolean(true)}, {"Path", "a1"}, {"Volume and Drive Index", Value::integer(1)}});
    DictRef a2 = record({{"WhetherVolume", Value::boolean(true)}, {"Path", "a2"}, {"Volume and Drive Index", Value::integer(2)}});
    DictRef a = record({{"Path", "a"}, {"Volume and Drive Index", Value::integer(0)}, {"Children Volume Array", Array::make({a1, a2})}});
    DictRef b = record({{"Path", "b"}, {"Volume and Drive Index", Value::integer(3)}});
    // A volume no disk claims has no number: its row stays empty.
    DictRef stray = record({{"WhetherVolume", Value::boolean(true)}, {"Path", "stray"}});
    DrivesTableModel::Lists lists{Array::make({a, b}), Array::make({a1, a2, stray}), Array::make()};

    DrivesTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.reload(lists, 3, false);
    // 2 disks and 3 volumes make 5 rows, so the unnumbered stray is still counted and leaves row 4
    // without a record. The loop below reads exactly 5 rows, hence an ASSERT.
    ASSERT_EQ(model.rowCount(), 5);
    std::vector<DictRef> rows;
    for (int row = 0; row < 5; ++row)
        rows.push_back(model.record(row));
    EXPECT_EQ(rows, (std::vector<DictRef>{a, a1, a2, b, nullptr}));
    // For the empty row the role gives an invalid variant, not a valid one that holds a null
    // DictRef.
    EXPECT_FALSE(model.index(4, 0).data(RecordRole).isValid());
}

TEST(RecordTableModel, OneRowPerRecordInOrder)
{
    DictRef first = Dict::make({{"Volume Name", "Macintosh HD"}, {"Volume Start", u(40)}});
    DictRef second = Dict::make({{"Volume Name", "Untitled"}, {"Volume Start", u(409640)}});
    ArrayRef records = Array::make({first, second});
    RecordTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0) << "no list yet";
    model.reload(records);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 0).data(RecordRole).value<DictRef>(), second);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Macintosh HD"));
    // The list is the controller's: what it adds shows at the next reload.
    records->addObject(Dict::make({{"Volume Name", "Lost"}}));
    // The same list object is loaded again, so reload has to take the new count even though the
    // reference has not changed.
    model.reload(records);
    EXPECT_EQ(model.rowCount(), 3);
    // A null list counts as an empty one and takes the three rows away.
    model.reload(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(VolumeSearchTableModel, FoundAndValidityOnOrange)
{
    // The validity is an array of which the cell shows element 0; the second element must not turn
    // up in the table.
    auto row = [](const char* found, Value validity) {
        return Dict::make({{"Found Column", found}, {"Validity Column", Array::make({validity, "unused"})}});
    };
    // Three forms of validity: a text, a number that is shown as its digits, and a record without
    // the key.
    ArrayRef rows = Array::make({row("Volume Found @ Sector: 409640", "Valid (95%)"),
        row("Volume Found @ Sector: 819240", Value::integer(42)), Dict::make({{"Found Column", "no validity"}})});
    VolumeSearchTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.reload(rows);
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Found"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Validity"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Volume Found @ Sector: 409640"));
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("Valid (95%)"));
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("42"));
    EXPECT_FALSE(model.index(2, 1).data().isValid()) << "a row without its validity shows nothing there";
    // Orange blended half with white.
    EXPECT_EQ(VolumeSearchTableModel::rowColour(), QColor::fromRgbF(1.0f, 0.75f, 0.5f));
    // Orange (1, 0.5, 0) averaged with white (1, 1, 1) gives (1, 0.75, 0.5). Row 2 is read because
    // the background must not depend on the row having a validity.
    EXPECT_EQ(model.index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color(), VolumeSearchTableModel::rowColour());
}
