/*
 * Checks what the rows of the drive lists say, where their parts stand and how they look once
 * drawn. Disks and volumes are Dict records: one step turns a record into text lines, one works
 * out positions and connector lines from plain numbers, and one picks the icon. Those steps are
 * tested without a table. The last tests join models and cells in a real table, keep a picture of
 * it and read pixels from it, after the fixture has loaded the shared pictures.
 */
#include "DriveCellIcon.h"
#include "DriveCellLayout.h"
#include "DriveCellPainter.h"
#include "DriveCellText.h"
#include "DrivesTableModel.h"
#include "LogicalDriveCell.h"
#include "LogicalDriveCellPTList.h"
#include "LogicalDriveCellScanPTList.h"
#include "RecordTableModel.h"
#include "Screenshots.h"
#include "SharedPictures.h"
#include "SystemIcons.h"
#include "TempDir.h"

#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Sizes and start sectors are unsigned in the records below, while indexes and validities go
// through the signed helper.
Value u(uint64_t n)
{
    return Value::unsignedInteger(n);
}

Value i(int64_t n)
{
    return Value::integer(n);
}

// A disk with `total` volumes, as the drive list attaches them, for the disks-with-volumes list.
struct DiskWithVolumes {
    DictRef disk;
    std::vector<DictRef> volumes;
};

// Builds one disk and its volumes with the numbers that tie them together. With firstRow 0 and
// three volumes, the disk is row 0 and the volumes are rows 1 to 3, while their child indexes run
// from 0 to 2.
DiskWithVolumes diskWithVolumes(int total, int firstRow)
{
    DiskWithVolumes d;
    d.disk = Dict::make({{"WhetherDiskDict", Value::boolean(true)}, {"Path", "/dev/sdb"}, {"Size", u(64000000000)},
        {"device model", "Wren"}, {"device serial", "Pocket Drive"}, {"device revision", "1.00"},
        {"bundle path", "nil"}, {"Volume and Drive Index", i(firstRow)}});
    auto children = Array::make();
    const char* names[] = {"PHOTOS", "Backup", "A volume whose name is far too long to be shown in one line of the list"};
    for (int n = 0; n < total; ++n) {
        // The names repeat after three and the sizes grow by 16 GB. Only the second volume is
        // journaled Apple_HFS; the others are FAT32, so one disk gives both kinds of file system
        // line.
        auto v = Dict::make({{"WhetherVolume", Value::boolean(true)}, {"Volume Name", names[n % 3]},
            {"Path", "/dev/sdb" + std::to_string(n + 1)}, {"Size", u(16000000000ull * (n + 1))},
            {"Content", n == 1 ? "Apple_HFS" : "FAT32"}, {"journaled", n == 1 ? "Yes" : "-"}, {"bundle path", "nil"},
            {"Index of child Volume", i(n)}, {"Total Volumes in a disk", i(total)},
            {"Volume and Drive Index", i(firstRow + 1 + n)}});
        // The same reference goes into the disk's array and the vector, so a test can reach a
        // volume without unpacking the disk.
        children->addObject(v);
        d.volumes.push_back(v);
    }
    // A disk without volumes has no array at all, not an empty one.
    if (total > 0)
        d.disk->setObject(children, "Children Volume Array");
    return d;
}

} // namespace

// Texts

TEST(DriveCellText, SizeLinesInDoublePrecision)
{
    // Units are powers of ten and are chosen from the bytes before rounding: 999999 stays in KB
    // and reads 1000.00, while 1000000 is 1.00 MB. GB is the largest unit here, even for 2000 of
    // them.
    const std::pair<uint64_t, const char*> cases[] = {{0, "Size: 0.00 KB"}, {999, "Size: 1.00 KB"},
        {999999, "Size: 1000.00 KB"}, {1000000, "Size: 1.00 MB"}, {999999999, "Size: 1000.00 MB"},
        {1000000000, "Size: 1.00 GB"}, {2000398934016, "Size: 2000.40 GB"},
        // 1.065 lies just below its double: single precision would round it up to 1.07.
        {1065000, "Size: 1.06 MB"}};
    for (auto [bytes, text] : cases)
        EXPECT_EQ(DriveCellText::sizeLine(bytes), text) << bytes;
}

TEST(DriveCellText, FileSystemLineByContentAndJournal)
{
    struct Case {
        Value content;
        Value journaled;
        const char* line;
    };
    // The journal counts only for the two Apple names, and only when it is "Yes". FAT names are
    // shown as they stand; Linux and a missing content both become "-", whatever the journal says.
    const Case cases[] = {{"Apple_HFS", "Yes", "File System: Mac OS Extended (Journaled)"},
        {"Apple_HFS", "No", "File System: Mac OS Extended"}, {"Apple_HFS", "-", "File System: Mac OS Extended"},
        {"Apple_HFS", Value(), "File System: Mac OS Extended"},
        {"Apple_HFSX", "Yes", "File System: Mac OS Extended (Case Sensitive, Journaled)"},
        {"Apple_HFSX", "No", "File System: Mac OS Extended (Case Sensitive)"}, {"FAT12", "-", "File System: FAT12"},
        {"FAT16", "-", "File System: FAT16"}, {"FAT32", "-", "File System: FAT32"}, {"-", "-", "File System: -"},
        {"Linux", "Yes", "File System: -"}, {Value(), Value(), "File System: -"}};
    for (const Case& c : cases) {
        Dict record;
        record.setObject(c.content, "Content");
        record.setObject(c.journaled, "journaled");
        EXPECT_EQ(DriveCellText::fileSystemLine(record), c.line) << c.content.description();
    }
}

TEST(DriveCellText, TheLinesOfEachCell)
{
    DiskWithVolumes d = diskWithVolumes(2, 0);
    // The fifth line is the number of volumes for a disk and the file system for a volume. Both
    // have five lines, so one row height fits both.
    EXPECT_EQ(DriveCellText::driveListLines(*d.disk),
        (std::vector<std::string>{"Wren Pocket Drive 1.00", "Type: Disk", "Mount Point: /dev/sdb",
            "Size: 64.00 GB", "Volumes Contained: 2"}));
    EXPECT_EQ(DriveCellText::driveListLines(*d.volumes[1]),
        (std::vector<std::string>{"Backup", "Type: Volume", "Mount Point: /dev/sdb2", "Size: 32.00 GB",
            "File System: Mac OS Extended (Journaled)"}));

    // A missing identity text is empty, never a placeholder: two blanks between the others.
    Dict bare{{"device model", "Kestrel SSD 500GB"}, {"device revision", "RVT02B6Q"}};
    EXPECT_EQ(DriveCellText::diskTitle(bare), "Kestrel SSD 500GB  RVT02B6Q");
    EXPECT_EQ(DriveCellText::volumeCountLine(bare), "Volumes Contained: 0");

    Dict partition{{"Volume Name", "Untitled"}, {"Size", u(209715200)}, {"Content", "Apple_HFS"}};
    // A partition has no mount point line, so its rows are laid out with four lines.
    EXPECT_EQ(DriveCellText::partitionListLines(partition),
        (std::vector<std::string>{"Untitled", "Type: Volume", "Size: 209.72 MB", "File System: Mac OS Extended"}));

    Dict found{{"Volume Name", "Lost"}, {"Volume Start", u(1000)}, {"Preferred Block Size", i(512)},
        {"Size", u(0)}, {"Content", "Apple_HFS"}};
    // 1000 blocks of 512 bytes are 512000 bytes, which gives 512.00 KB.
    EXPECT_EQ(DriveCellText::foundVolumeLines(found),
        (std::vector<std::string>{"Lost", "Type: Volume", "Start Sector: 1000 (512.00 KB in disk)", "Size: 0.00 KB",
            "File System: Mac OS Extended"}));
    found.setObject(u(2048), "Volume Start");
    // 2048 * 512 = 1048576 bytes, shown as 1.05 MB.
    EXPECT_EQ(DriveCellText::startLine(found), "Start Sector: 2048 (1.05 MB in disk)");
    // The byte position is a 64-bit product: a start past 4 G sectors is not cut short.
    found.setObject(u(6000000000), "Volume Start");
    // 6000000000 * 512 = 3072000000000 bytes, which is 3072.00 GB.
    EXPECT_EQ(DriveCellText::startLine(found), "Start Sector: 6000000000 (3072.00 GB in disk)");
}

// Layout

TEST(DriveCellLayout, StarsForEachValidity)
{
    // Index 0 stands for half a star and 9 for five stars. Each step covers ten points and begins
    // just above a multiple of ten: 20 gives 1 and 21 gives 2. Values outside 0 to 100 are held to
    // the first and last index.
    const std::pair<int64_t, int> cases[] = {{-5, 0}, {0, 0}, {10, 0}, {11, 1}, {20, 1}, {21, 2}, {30, 2}, {31, 3},
        {50, 4}, {51, 5}, {60, 5}, {61, 6}, {71, 7}, {80, 7}, {81, 8}, {90, 8}, {91, 9}, {100, 9}, {250, 9}};
    for (auto [validity, stars] : cases)
        EXPECT_EQ(DriveCellLayout::starIndex(validity), stars) << validity;
}

// One row of the layout table. heights lists the text lines from the top; textX and textWidth hold
// for all of them, and firstLineY fixes the first, from which the test works out the rest.
struct LayoutCase {
    const char* name;
    DriveCellLayout::Kind kind;
    bool indent;
    std::vector<qreal> heights;
    QRectF icon;
    qreal textX;
    qreal textWidth;
    qreal blockHeight;
    qreal firstLineY;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

// A frame of 500 × 120 at y 100: R is 10..490, its middle at 160.
TEST_P(Layout, IconTextColumnAndBlock)
{
    const LayoutCase& c = GetParam();
    // The frame starts at y 100 and not at 0, so a position that leaves out the frame's origin
    // does not pass.
    const QRectF frame(0, 100, 500, 120);
    auto g = DriveCellLayout::layout(c.kind, frame, {64, 64}, c.indent, c.heights, {80, 16});
    EXPECT_EQ(g.icon, c.icon);
    EXPECT_DOUBLE_EQ(g.textX, c.textX);
    EXPECT_DOUBLE_EQ(g.textWidth, c.textWidth);
    EXPECT_DOUBLE_EQ(g.blockHeight, c.blockHeight);
    // Asserted, because the code below indexes lines by the expected count and reads the first and
    // last.
    ASSERT_EQ(g.lines.size(), c.heights.size());
    EXPECT_DOUBLE_EQ(g.lines[0].y(), c.firstLineY);
    // The block is centred on the middle of the row: a height of 99 puts its top at 160 - 49.5 =
    // 110.5. The comparisons with this top allow 1e-4, since the height passes through single
    // precision.
    const qreal top = 160 - c.blockHeight / 2;
    for (size_t n = 0; n < g.lines.size(); ++n) {
        EXPECT_DOUBLE_EQ(g.lines[n].height(), c.heights[n]);
        EXPECT_DOUBLE_EQ(g.lines[n].x(), c.textX);
        EXPECT_DOUBLE_EQ(g.lines[n].width(), c.textWidth);
        if (n > 0) {
            EXPECT_DOUBLE_EQ(g.lines[n].y(), g.lines[n - 1].bottom() + 5) << "line " << n;
        }
    }
    if (c.kind == DriveCellLayout::Kind::FoundVolume) {
        // The stars follow like one more line, at the left edge of the text and in the size passed
        // to layout.
        EXPECT_EQ(g.stars, QRectF(c.textX, g.lines.back().bottom() + 5, 80, 16));
        EXPECT_NEAR(g.stars.bottom(), top + c.blockHeight, 1e-4) << "the stars end the block";
    } else {
        // The 30 in the disk row's height is six gaps of 5: one above the first line, four between
        // the lines and one below the last.
        EXPECT_NEAR(g.lines.back().bottom() + 5, top + c.blockHeight, 1e-4) << "5 below the last line";
    }
}

// The text starts 10 after the icon and ends at 490. Without an indent that is 74 + 10 = 84 and a
// width of 406; with one it is 124 + 10 = 134 and 356.
INSTANTIATE_TEST_SUITE_P(Table, Layout,
    ::testing::Values(
        // 17 + 4 × 13 + 30 = 99: the block's top at 160 − 49.5.
        LayoutCase{"diskRow", DriveCellLayout::Kind::DriveList, false, {17, 13, 13, 13, 13}, QRectF(10, 128, 64, 64),
            84, 406, 99, 115.5},
        // A volume's icon stands 50 further right; its column ends where the disk's does.
        LayoutCase{"volumeRow", DriveCellLayout::Kind::DriveList, true, {17, 13, 13, 13, 13}, QRectF(60, 128, 64, 64),
            134, 356, 99, 115.5},
        LayoutCase{"partition", DriveCellLayout::Kind::PartitionList, false, {17, 13, 13, 13},
            QRectF(10, 128, 64, 64), 84, 406, 81, 124.5},
        // 17 + 4 × 13 + 16 + 25 = 110, first line at the block's top.
        LayoutCase{"foundVolume", DriveCellLayout::Kind::FoundVolume, false, {17, 13, 13, 13, 13},
            QRectF(10, 128, 64, 64), 84, 406, 110, 105},
        // The block's height goes through single precision.
        LayoutCase{"fractionalHeights", DriveCellLayout::Kind::PartitionList, false, {16.1, 12.7, 12.7, 12.7},
            QRectF(10, 128, 64, 64), 84, 406, static_cast<float>(16.1 + 3 * 12.7 + 25),
            160 - static_cast<float>(16.1 + 3 * 12.7 + 25) / 2 + 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DriveCellLayout, LongLinesEndInAnEllipsisWithinTheColumn)
{
    // Text widths depend on the font, so a family is named and the result is measured with the
    // same font instead of being compared with a fixed string.
    QFont font = DriveCellPainter::titleFont(QFont(QStringLiteral("DejaVu Sans")));
    const std::string name = "A volume whose name is far too long to be shown in one line of the list";
    for (qreal width : {120.0, 250.0}) {
        QString shown = DriveCellPainter::elided(name, font, width);
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(shown), width);
    }
    EXPECT_EQ(DriveCellPainter::elided("Backup", font, 120), QStringLiteral("Backup"));
}

TEST(DriveCellLayout, ConnectorRowsOnlyInDisplayModeTwo)
{
    DiskWithVolumes three = diskWithVolumes(3, 0);
    DiskWithVolumes none = diskWithVolumes(0, 0);
    using Row = DriveCellLayout::ConnectorRow;
    // Only the disk row and the last volume differ from the rest: the line starts at the first and
    // must not run on below the second.
    EXPECT_EQ(DriveCellLayout::connectorRow(*three.disk, 2), Row::DiskWithVolumes);
    EXPECT_EQ(DriveCellLayout::connectorRow(*three.volumes[0], 2), Row::Volume);
    EXPECT_EQ(DriveCellLayout::connectorRow(*three.volumes[1], 2), Row::Volume);
    EXPECT_EQ(DriveCellLayout::connectorRow(*three.volumes[2], 2), Row::LastVolume);
    EXPECT_EQ(DriveCellLayout::connectorRow(*none.disk, 2), Row::None) << "a disk without volumes has no stub";
    // Modes 0 and 1 list only volumes or only disks, so there is nothing to join, although the
    // records still hold their indexes.
    for (int mode : {0, 1})
        for (const DictRef& r : {three.disk, three.volumes[0], three.volumes[2]})
            EXPECT_EQ(DriveCellLayout::connectorRow(*r, mode), Row::None);
    // Without a child index and a total the volume cannot be placed under a disk.
    Dict unattached{{"WhetherVolume", Value::boolean(true)}};
    EXPECT_EQ(DriveCellLayout::connectorRow(unattached, 2), Row::None);
    // Indexes count from 0, so the last of three volumes is 2 and an index of 3 is out of range.
    Dict pastTheEnd{{"WhetherVolume", Value::boolean(true)}, {"Index of child Volume", i(3)},
        {"Total Volumes in a disk", i(3)}};
    EXPECT_EQ(DriveCellLayout::connectorRow(pastTheEnd, 2), Row::None);
}

TEST(DriveCellLayout, ConnectorSegments)
{
    using Row = DriveCellLayout::ConnectorRow;
    using Segment = DriveCellLayout::Segment;
    // R = (10, 100, 480, 120): c = 42, bottom 220, middle 160.
    const QRectF frame(0, 100, 500, 120);
    // The 64 is the icon's width: its middle, where the upright line runs, is 10 + 32 = 42.
    auto segments = [&](Row row) { return DriveCellLayout::connectorSegments(row, frame, 64); };
    // A quarter circle of radius 5 around (47, m - 5). It runs clockwise from its lowest point
    // (47, m) to its leftmost (42, m - 5), and so joins the level line to the upright one.
    auto corner = [](qreal m) { return Segment{true, {47, m}, {42, m - 5}, {47, m - 5}, 5, 270, -90}; };
    // The stub ends at 222, 2 past the row's bottom, and a volume's line runs from 99 to 221, 1
    // past both edges. The overlap keeps the line unbroken where two rows meet.
    EXPECT_EQ(segments(Row::DiskWithVolumes),
        (std::vector<Segment>{{false, {10, 200}, {74, 200}}, {false, {42, 200}, {42, 222}}}));
    EXPECT_EQ(segments(Row::Volume),
        (std::vector<Segment>{{false, {42, 99}, {42, 221}}, corner(160), {false, {47, 160}, {57, 160}}}));
    // Here the upright line stops at 154.5, where the corner begins: 159.5 - 5. Nothing continues
    // below, as no volume follows.
    EXPECT_EQ(segments(Row::LastVolume),
        (std::vector<Segment>{{false, {42, 99}, {42, 154.5}}, corner(159.5), {false, {47, 159.5}, {57, 159.5}}}));
    EXPECT_TRUE(segments(Row::None).empty());
}

// Icons

TEST(DriveCellIcon, FromTheRecordOrTheTheme)
{
    using Kind = DriveCellIcon::Source::Kind;
    Dict nilVolume{{"WhetherVolume", Value::boolean(true)}, {"bundle path", "nil"}};
    Dict nilDisk{{"bundle path", "nil"}};
    // The text "nil" means that there is no bundle to look in, so the choice falls to the stock
    // icons: removable medium for a volume, hard disk for a disk.
    EXPECT_EQ(DriveCellIcon::sourceFor(nilVolume, true).kind, Kind::RemovableMedium);
    EXPECT_EQ(DriveCellIcon::sourceFor(nilDisk, false).kind, Kind::HardDisk);

    TempDir folder;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream(folder.file("Internal.svg"))
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="#c04000"/></svg>)";
    std::ofstream(folder.file("Broken.svg")) << "not a picture";
    Dict named{{"bundle path", folder.path().string()}, {"IOBundleResourceFile", "Internal.svg"}};
    EXPECT_EQ(DriveCellIcon::sourceFor(named, false),
        (DriveCellIcon::Source{Kind::File, QString::fromStdString(folder.file("Internal.svg"))}));
    QImage drawn = DriveCellIcon::iconFor(DriveCellIcon::sourceFor(named, false)).pixmap(64, 64).toImage();
    // The middle pixel has the fill colour written above, which shows that the file itself was
    // drawn and not a stock icon.
    EXPECT_EQ(drawn.pixelColor(32, 32), QColor(0xc0, 0x40, 0x00));

    // A resource that is missing, does not load or is no plain name: the removable-media icon.
    const QImage removable = SystemIcons::removableMedium().pixmap(64, 64).toImage();
    for (const char* name : {"Missing.svg", "Broken.svg", "../Internal.svg", ""}) {
        named.setObject(name, "IOBundleResourceFile");
        // Broken.svg exists and only turns out to be no picture when it is loaded, so the finished
        // icons are compared and not the sources.
        QImage shown = DriveCellIcon::iconFor(DriveCellIcon::sourceFor(named, false)).pixmap(64, 64).toImage();
        EXPECT_EQ(shown, removable) << name;
    }
}

// Rendered cells, kept in the build tree for review.

namespace {

// A table as the screens set it up, showing model through cell.
class CellTable {
public:
    // The view takes ownership of neither model nor cell, so both have to outlive the table; the
    // tests declare them first.
    CellTable(QAbstractItemModel* model, QAbstractItemDelegate* cell, DriveCellLayout::Kind kind, size_t lines,
        int rows)
    {
        view.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        view.setModel(model);
        view.setItemDelegate(cell);
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
        view.horizontalHeader()->setStretchLastSection(true);
        view.setShowGrid(false);
        view.setAlternatingRowColors(true);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        // The font has to be set before this, because the row height is worked out from it.
        rowHeight = DriveCellPainter::rowHeight(kind, lines, view.font());
        view.verticalHeader()->setDefaultSectionSize(rowHeight);
        // Tall enough for the given number of rows plus the frame at top and bottom. A model with
        // more rows is shown from its first.
        view.resize(520, rowHeight * rows + 2 * view.frameWidth());
        view.show();
        // A picture taken before the window is exposed could miss the final layout. EXPECT is used
        // because ASSERT cannot return from a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QTableView view;
    int rowHeight = 0;
};

// Accepts 117 to 139 in each channel, so a slightly blended line pixel still counts while the
// light row background does not.
bool isConnectorGrey(QColor c)
{
    return std::abs(c.red() - 128) < 12 && std::abs(c.green() - 128) < 12 && std::abs(c.blue() - 128) < 12;
}

} // namespace

class RenderedDriveCells : public ::testing::Test {
protected:
    void SetUp() override { loadSharedPictures(); }
};

TEST_F(RenderedDriveCells, DriveListInEachDisplayMode)
{
    DiskWithVolumes d = diskWithVolumes(3, 0);
    auto drives = Array::make({d.disk});
    auto volumes = Array::make({d.volumes[0], d.volumes[1], d.volumes[2]});
    DrivesTableModel model;
    LogicalDriveCell cell;
    // The scan mode decides which rows the model gives and the display mode how the cell draws
    // them, so each tuple pairs the two: 3 with 2 for both kinds, 0 with 0 for volumes, 4 with 1
    // for disks. One model and one cell serve all rounds and are set anew before each table is
    // made.
    for (auto [scanMode, mode, file] : {std::tuple{3, 2, "cells-drive-list-disks-and-volumes.png"},
             std::tuple{0, 0, "cells-drive-list-volumes.png"}, std::tuple{4, 1, "cells-drive-list-disks.png"}}) {
        SCOPED_TRACE(file);
        model.reload({drives, volumes, Array::make()}, scanMode, false);
        cell.setDisplayDrvOrVolOrBoth(mode);
        CellTable table(&model, &cell, DriveCellLayout::Kind::DriveList, 5, model.rowCount());
        table.view.selectRow(model.rowCount() - 1);
        QImage image = keepPicture(table.view, file);
        // The line under the disk's icon runs down through the volume rows to the last one.
        const int c = table.view.frameWidth() + 10 + 32;
        // Row n begins at f + n * h, below the table's frame.
        const int h = table.rowHeight;
        const int f = table.view.frameWidth();
        bool joined = scanMode == 3;
        // The points lie exactly where two rows meet, the place where a gap in the line would
        // show.
        EXPECT_EQ(isConnectorGrey(image.pixelColor(c, f + h)), joined) << "disk to first volume";
        EXPECT_EQ(isConnectorGrey(image.pixelColor(c, f + 2 * h)), joined) << "first to second volume";
        if (joined) {
            // This point is 5 pixels above the bottom of the fourth row, well below its middle,
            // where the line has already turned towards the icon.
            EXPECT_FALSE(isConnectorGrey(image.pixelColor(c, f + 4 * h - 5))) << "the last volume's line ends";
        }
    }
}

TEST_F(RenderedDriveCells, PartitionsAndFoundVolumes)
{
    auto partitions = Array::make();
    auto found = Array::make();
    // The validities include neighbours on both sides of a step: 91 and 90 give star indexes 9 and
    // 8, 11 and 10 give 1 and 0.
    const std::pair<const char*, int64_t> volumes[] = {
        {"Macintosh HD", 100}, {"Untitled", 91}, {"Photos 2019", 90}, {"Archive", 50}, {"Lost", 11}, {"Damaged", 10}};
    uint64_t start = 40;
    for (auto [name, validity] : volumes) {
        auto r = Dict::make({{"Volume Name", name}, {"Volume Start", u(start)}, {"Preferred Block Size", i(512)},
            {"Size", u(209715200)}, {"Content", "Apple_HFS"}, {"bundle path", "nil"}, {"Volume Validity", i(validity)}});
        // Both lists hold the same records; the partition layout simply has no stars to show for
        // the validity.
        partitions->addObject(r);
        found->addObject(r);
        // 209715200 bytes are 409600 sectors of 512, so each volume starts 40 sectors after the
        // end of the one before.
        start += 409640;
    }
    RecordTableModel partitionModel;
    partitionModel.reload(partitions);
    LogicalDriveCellPTList partitionCell;
    CellTable partitionTable(&partitionModel, &partitionCell, DriveCellLayout::Kind::PartitionList, 4, 3);
    partitionTable.view.selectRow(1);
    keepPicture(partitionTable.view, "cells-partition-list.png");

    RecordTableModel foundModel;
    foundModel.reload(found);
    LogicalDriveCellScanPTList foundCell;
    // The 5 counts only the text lines; the kind says that stars come below them.
    CellTable foundTable(&foundModel, &foundCell, DriveCellLayout::Kind::FoundVolume, 5, 6);
    QImage image = keepPicture(foundTable.view, "cells-found-volumes.png");
    // Five stars on the first row, half a star on the last: the first row has more star colour.
    auto starPixels = [&](int row) {
        int count = 0;
        const int y0 = foundTable.view.frameWidth() + row * foundTable.rowHeight;
        for (int y = y0; y < y0 + foundTable.rowHeight; ++y)
            for (int x = 90; x < 190; ++x) {
                QColor c = image.pixelColor(x, y);
                // Adds 1 for a yellow or orange pixel. The low limit on blue keeps white and grey
                // out, and starting at x = 90 leaves out the icon.
                count += c.red() > 200 && c.green() > 120 && c.blue() < 90;
            }
        return count;
    };
    // Ten half stars against one should give about ten times the colour. Asking for more than four
    // times leaves room for blended edges.
    EXPECT_GT(starPixels(0), 4 * starPixels(5));
}
