/*
 * Follows a scan from the chosen record to its start, working the controller and its screens as a
 * user would. A test sets scanMode and selectedDrvOrVolDict first, because prepareForScan reads
 * them to choose the next screen; clicks then lead on to the start. The fixture records starts in
 * startedScans, and describe turns the worker body and its options into one string for the tables.
 * Resumed scans enter through scanAutoRecovery instead. Further tests read partition maps and
 * search for lost volumes on image files, and the last one runs a real scan thread.
 */
#include "AppGlobals.h"
#include "AppTest.h"
#include "BuiltCatalogues.h"
#include "DevicePolicy.h"
#include "DiskImageBuilder.h"
#include "DriveTables.h"
#include "FakeSleepInhibitors.h"
#include "FakeSystemTree.h"
#include "Format.h"
#include "HfsImageBuilder.h"
#include "InMemoryDevice.h"
#include "LinuxMediaRegistry.h"
#include "LinuxMountTable.h"
#include "LogCapture.h"
#include "PTScanProgressScreen.h"
#include "ProgressIndicator.h"
#include "ProgressScreen.h"
#include "SampleMachine.h"
#include "ScreenIdentifiers.h"
#include "Screenshots.h"
#include "Sig.h"
#include "SigCatalogueEditor.h"
#include "SigCatalogueScreen.h"
#include "SigNode.h"
#include "SignaturesScreen.h"
#include "TableRows.h"
#include "Volume.h"

#include <QTest>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

using Controller = Kavro_Recovery_SoftwareAppDelegate;

// Pointers to members can be compared for equality but not used in a switch, hence the chain of
// tests.
std::string bodyName(void (Volume::*body)(const ArrayRef&))
{
    if (body == &Volume::scanForDeletedFiles)
        return "scanForDeletedFiles";
    if (body == &Volume::scanForDeletedFilesDisk)
        return "scanForDeletedFilesDisk";
    if (body == &Volume::startMakingTree)
        return "startMakingTree";
    // Matches no row of the tables, so an unexpected body fails with readable text.
    return "another body";
}

// An options element as the tables below write it: numbers in decimal, strings quoted, the
// marked types by extension in parentheses, other arrays in brackets.
std::string describe(const Value& v)
{
    if (v.isString())
        return "\"" + v.string() + "\"";
    // Numbers of each width go through the same conversion, so 123456789012 is printed in full.
    if (v.isNumber())
        return format("%@", v);
    if (v.isObject()) {
        auto node = std::dynamic_pointer_cast<SigNode>(v.object());
        // A node without a signature prints as a question mark, which keeps a wrong element
        // visible in the compared string instead of dropping it.
        return node && node->sig() ? node->sig()->extension() : "?";
    }
    if (!v.isArray() || !v.array())
        return "?";
    const auto& items = v.array()->items();
    // The first element decides for the whole array. In [1, 1, (jpg), 0] the outer array starts
    // with a number and gets brackets, while the nested one starts with an object and gets
    // parentheses. An empty array prints as [].
    const bool types = !items.empty() && items.front().isObject();
    std::string out = types ? "(" : "[";
    for (size_t n = 0; n < items.size(); ++n)
        out += (n ? types ? " " : ", " : "") + describe(items[n]);
    return out + (types ? ")" : "]");
}

std::string describe(const StartedScan& s)
{
    // Gives strings such as "scanForDeletedFiles [1, 1, (jpg), 0]", so one comparison covers both
    // the thread body and the order of its options.
    return bodyName(s.body) + " " + describe(Value(s.options));
}

// Expected both from the drive list and from the two partition lists, when no Volume can be made
// from a record.
const char* const kCorruption = "Can not process this volume as it has some corruption";

// The support flag sets two keys at once, supportFileSystemRecovery and journaled, so a record
// never has one without the other. The size is 409600 sectors of 512 bytes, 209715200 bytes.
DictRef mountedVolume(const std::string& content, bool support)
{
    return Dict::make({{"WhetherVolume", Value::boolean(true)}, {"Volume Name", "Mac Data"},
        {"Path", "/dev/sdx1"}, {"Parent Drive Path", "/dev/sdx"}, {"Content", content},
        {"supportFileSystemRecovery", Value::boolean(support)}, {"journaled", support ? "Yes" : "No"},
        {"Preferred Block Size", Value::integer(512)}, {"Size", Value::unsignedInteger(409600ull * 512)}});
}

// Model, serial and revision are fixed and come back in the status text as "Kestrel SSD KS1 R1".
// Content names a GUID scheme whatever the image at the path holds, even one built with an Apple
// map.
DictRef diskRecord(const std::string& path, uint64_t bytes)
{
    return Dict::make({{"WhetherDiskDict", Value::boolean(true)}, {"Path", path},
        {"Preferred Block Size", Value::integer(512)}, {"Size", Value::unsignedInteger(bytes)},
        {"device model", "Kestrel SSD"}, {"device serial", "KS1"}, {"device revision", "R1"},
        {"Content", "GUID_partition_scheme"}, {"IOBundleResourceFile", "Internal.svg"}, {"bundle path", "nil"}});
}

// A partition (scan type 0) or found volume (1) of the disk above.
DictRef partitionRecord(const std::string& content, int scanType)
{
    // Path names the whole disk and not a partition node; the start and the sector count say where
    // on it the partition lies.
    return Dict::make({{"Volume Start", Value::unsignedInteger(409640)},
        {"Volume Size In Sectors", Value::unsignedInteger(409600)}, {"Volume Name", "Macintosh HD"},
        {"Volume Scan Type", Value::integer(scanType)}, {"Content", content}, {"Path", "/dev/sdx"},
        {"Preferred Block Size", Value::integer(512)}, {"Size", Value::unsignedInteger(409600ull * 512)}});
}

// The controller with the built catalogues in its resources; scan threads are recorded.
// Disk images are read as the program reads devices; blankDisk is one without a map.
class ScanSetUp : public AppTest {
protected:
    void SetUp() override
    {
        // The base has to run first, since the catalogues are copied into the resources folder of
        // its paths.
        AppTest::SetUp();
        copyBuiltCatalogues(paths.resourcesFolder);
        // This setting belongs to the class and not to the fixture, so it would last into later
        // tests if TearDown did not turn it off.
        DevicePolicy::setAcceptImageFiles(true);
        std::ofstream(blankDisk, std::ios::binary).close();
        // Growing an empty file fills it with zeros, here 8192 sectors or 4 MiB, in which no
        // partition map can be found.
        std::filesystem::resize_file(blankDisk, kBlankSectors * 512);
    }
    void TearDown() override
    {
        AppTest::TearDown();
        DevicePolicy::setAcceptImageFiles(false);
    }
    std::string file(const std::string& name) const { return (root.path() / name).string(); }

    SignaturesScreen& signatures() const { return *window->signaturesScreen(); }
    RawSliderScreen& range() const { return *window->rawSliderScreen(); }
    // Asked of the controller on each call, so it also gives the right editor after
    // remakeController has put another controller in place.
    SigCatalogueEditor& editor() const { return controller->sigCatalogueEditor(); }
    std::string screen() const { return window->currentScreen(); }

    // Searches the catalogue that is loaded at the moment and gives null when the extension is not
    // in it. The catalogue owns the node, so the pointer should not be kept across a new entry to
    // the signature screen, which loads the catalogue again.
    SigNode* type(const std::string& extension) const
    {
        for (const auto& category : editor().sigRootArray())
            for (const auto& t : category->children())
                if (t->sig() && t->sig()->extension() == extension)
                    return t.get();
        return nullptr;
    }
    // Marks the type in the outline's "Mark" column.
    void mark(const std::string& extension)
    {
        SigNode* node = type(extension);
        // Stops only this helper; the caller goes on and fails later at what the missing mark
        // leads to.
        ASSERT_NE(node, nullptr) << extension;
        controller->sigCatalogue().sigOutlineMarkClicked(*node, true);
    }
    // Counts over the whole catalogue and not over the editor's selection array, so tests can
    // check the two against each other.
    int markedTypes() const
    {
        int marked = 0;
        for (const auto& category : editor().sigRootArray())
            for (const auto& t : category->children())
                marked += t->selected();
        return marked;
    }

    static constexpr uint64_t kBlankSectors = 8192;
    // Built with file(), which needs the temporary root; the base class holds that root and is
    // constructed before this member.
    const std::string blankDisk = file("blank.img");
    // The partition or found-volume list of scanMode 4 with one row, selected, then its Next.
    void pickFromList(const DictRef& record, bool found)
    {
        controller->scanMode = 4;
        controller->selectedDrvOrVolDict = diskRecord(blankDisk, kBlankSectors * 512);
        // Must come before the record is added: preparing a disk reads its map and replaces the
        // partition list. The blank disk leaves the list empty, so the added record becomes row 0.
        controller->prepareForScan();
        (found ? controller->partitionScanListDictArray : controller->partitionListDictArray)->addObject(record);
        controller->fillCellArrayPTList();
        // prepareForScan has already brought up the partition list, so only the found-volume list
        // needs to be shown here.
        if (found)
            window->showScreen(Screens::PTScanList);
        QTableView* table = found ? window->ptScanListScreen()->tableViewScanPTList : window->ptListScreen()->tableViewPTList;
        selectRow(table, 0);
        (found ? window->ptScanListScreen()->buttonPTScanListNext : window->ptListScreen()->buttonPTListNext)->click();
    }
};

// The mounted picks differ in content and in file-system support: Mounted and MountedNoSupport are
// Apple_HFS with and without it, and MountedFat is FAT32 with it.
enum class Pick { Mounted, MountedNoSupport, MountedFat, Disk, PartitionApple, PartitionFat, FoundVolume };
enum class Go { Next, Skip };

struct StartCase {
    const char* name;
    int scanMode;
    Pick pick;
    bool tickBox;  // tick the raw-search box on "Signatures" (when it can be)
    bool advanced; // the advanced button of "Tree scan mode"
    Go go;
    // Compared only when "Signatures" is reached. The row fastFiles never gets there, so its value
    // is not tested.
    bool skipEnabled; // Skip could be pressed on "Signatures"
    bool rangeScreen; // "Raw slider" came before the start
    // In both tables 0 is the file-system scan alone, 1 adds signatures, 2 is signatures alone, 3
    // is a whole disk, 4 is the tree scan with signatures and 5 the tree scan without them.
    int rawSearchMode;
    const char* started;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartTable : public ScanSetUp, public ::testing::WithParamInterface<StartCase> {};

} // namespace

// From the pick to the start: the screens passed, and the thread and options array started.
TEST_P(StartTable, ThreadAndOptionsOfEachStart)
{
    const StartCase& c = GetParam();
    switch (c.pick) {
    case Pick::PartitionApple:
        pickFromList(partitionRecord("Apple_HFS", 0), false);
        break;
    case Pick::PartitionFat:
        pickFromList(partitionRecord("FAT32", 0), false);
        break;
    case Pick::FoundVolume:
        pickFromList(partitionRecord("Apple_HFS", 1), true);
        break;
    // Only these picks take scanMode from the row. The partition and found-volume picks set it to
    // 4 in pickFromList, which is also what their rows say.
    default:
        controller->scanMode = c.scanMode;
        controller->selectedDrvOrVolDict = c.pick == Pick::Disk ? diskRecord("/dev/sdx", 2'000'000'000ull)
            : c.pick == Pick::MountedFat                        ? mountedVolume("FAT32", true)
                                                                : mountedVolume("Apple_HFS", c.pick == Pick::Mounted);
        // May already start the scan: in row fastFiles the screen is Progress after this call, and
        // each of the conditional steps below is passed over.
        controller->prepareForScan();
    }
    // Each step runs only if its screen has come up, so one body serves every route. A route that
    // takes a wrong turn is caught by the later checks on screen, range and options.
    if (screen() == Screens::TreeScanMode) {
        TreeScanModeScreen& kind = *window->treeScanModeScreen();
        (c.advanced ? kind.buttonTreeScanModeAdvScan : kind.buttonTreeScanModeStdScan)->click();
    }
    if (screen() == Screens::Signatures) {
        EXPECT_EQ(signatures().skipButtonSigTab->isEnabled(), c.skipEnabled);
        EXPECT_EQ(signatures().rawSearchCheckBox->isHidden(), c.scanMode == 2) << "the fast photo search has no range";
        // In scanMode 2 the click goes to a hidden box. The fastPhotos row makes it and still
        // expects no range screen to follow.
        if (c.tickBox)
            signatures().rawSearchCheckBox->click();
        if (c.go == Go::Skip) {
            signatures().skipButtonSigTab->click();
        } else {
            // Next needs a marked type, whereas Skip goes on with none. This is why the Skip rows
            // have no (jpg) in their options, even where the box was ticked.
            mark("jpg");
            signatures().nextButtonSigTab->click();
        }
    }
    // The table expects the range screen only where the box was ticked, Next was pressed and
    // scanMode is not 2.
    EXPECT_EQ(screen() == Screens::RawSlider, c.rangeScreen);
    if (screen() == Screens::RawSlider) {
        // Passing the signature screen must not start anything by itself while the range is still
        // to be chosen. The sliders are left alone, so the range stays at 0 to 100.
        EXPECT_TRUE(startedScans.empty());
        range().buttonRawSliderNext->click();
    }

    EXPECT_EQ(screen(), Screens::Progress);
    EXPECT_TRUE(scanIsRunning);
    EXPECT_EQ(controller->rawSearchMode, c.rawSearchMode);
    ASSERT_EQ(startedScans.size(), 1u);
    EXPECT_EQ(describe(startedScans[0]), c.started);
    // The recorded start and the controller must share one Volume object, not two equal ones.
    EXPECT_EQ(startedScans[0].volume, controller->selectedVolume);
    EXPECT_FLOAT_EQ(startedScans[0].volume->startPos, 0.0f);
    EXPECT_FLOAT_EQ(startedScans[0].volume->endPos, 100.0f);
    EXPECT_TRUE(alerts.shown.empty());
}

namespace {

// The first number is 1 where the volume has file-system support, the second where a list of types
// follows. With the second at 0 the array ends there; otherwise the types come next and then 1 for
// the photo modes or 0 for the file modes.
const char* const kFilesOnly = "scanForDeletedFiles [1, 0]";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, StartTable, ::testing::Values(
    // Fast file recovery: with file-system support no signature screen at all.
    StartCase{"fastFiles", 0, Pick::Mounted, false, false, Go::Next, false, false, 0, kFilesOnly},
    StartCase{"fastFilesWithoutSupport", 0, Pick::MountedNoSupport, false, false, Go::Next, false, false, 2,
        "scanForDeletedFiles [0, 1, (jpg), 0]"},
    StartCase{"fastFilesWithoutSupportRange", 0, Pick::MountedNoSupport, true, false, Go::Next, false, true, 2,
        "scanForDeletedFiles [0, 1, (jpg), 0]"},
    // Advanced file recovery.
    StartCase{"advancedFiles", 1, Pick::Mounted, false, false, Go::Next, true, false, 1,
        "scanForDeletedFiles [1, 1, (jpg), 0]"},
    StartCase{"advancedFilesRange", 1, Pick::Mounted, true, false, Go::Next, true, true, 1,
        "scanForDeletedFiles [1, 1, (jpg), 0]"},
    StartCase{"advancedFilesSkip", 1, Pick::Mounted, false, false, Go::Skip, true, false, 0, kFilesOnly},
    StartCase{"advancedFilesSkipWithTheBox", 1, Pick::Mounted, true, false, Go::Skip, true, false, 0, kFilesOnly},
    StartCase{"advancedFilesWithoutSupport", 1, Pick::MountedNoSupport, false, false, Go::Next, false, false, 2,
        "scanForDeletedFiles [0, 1, (jpg), 0]"},
    // Fast photo recovery: the photo method, never the range screen.
    StartCase{"fastPhotos", 2, Pick::MountedFat, true, false, Go::Next, true, false, 1,
        "scanForDeletedFiles [1, 1, (jpg), 1]"},
    StartCase{"fastPhotosWithoutSupport", 2, Pick::MountedNoSupport, true, false, Go::Next, false, false, 2,
        "scanForDeletedFiles [0, 1, (jpg), 1]"},
    StartCase{"fastPhotosSkip", 2, Pick::MountedFat, false, false, Go::Skip, true, false, 0, kFilesOnly},
    // Advanced photo recovery: Skip is never offered.
    StartCase{"advancedPhotosDisk", 3, Pick::Disk, false, false, Go::Next, false, false, 3,
        "scanForDeletedFilesDisk [(jpg), 1]"},
    StartCase{"advancedPhotosDiskRange", 3, Pick::Disk, true, false, Go::Next, false, true, 3,
        "scanForDeletedFilesDisk [(jpg), 1]"},
    StartCase{"advancedPhotosVolumeRange", 3, Pick::MountedFat, true, false, Go::Next, false, true, 1,
        "scanForDeletedFiles [1, 1, (jpg), 1]"},
    // Partitions and found volumes: the tree scan.
    StartCase{"partitionNormal", 4, Pick::PartitionApple, false, false, Go::Next, true, false, 4,
        "startMakingTree [\"Normal Scan\", 1, (jpg)]"},
    StartCase{"partitionAdvancedRange", 4, Pick::PartitionApple, true, true, Go::Next, true, true, 4,
        "startMakingTree [\"Advanced Scan\", 1, (jpg)]"},
    StartCase{"partitionSkip", 4, Pick::PartitionApple, false, false, Go::Skip, true, false, 5,
        "startMakingTree [\"Normal Scan\", 0]"},
    StartCase{"partitionSkipWithTheBox", 4, Pick::PartitionApple, true, false, Go::Skip, true, false, 5,
        "startMakingTree [\"Normal Scan\", 0]"},
    StartCase{"fatPartitionSkipsTheTreeScanMode", 4, Pick::PartitionFat, false, false, Go::Next, true, false, 4,
        "startMakingTree [\"Normal Scan\", 1, (jpg)]"},
    StartCase{"foundVolumeAdvanced", 4, Pick::FoundVolume, false, true, Go::Next, true, false, 4,
        "startMakingTree [\"Advanced Scan\", 1, (jpg)]"},
    // Formatted and reformatted recovery: the advanced tree scan of a mounted volume.
    StartCase{"formattedRecovery", 5, Pick::Mounted, false, false, Go::Next, true, false, 4,
        "startMakingTree [\"Advanced Scan\", 1, (jpg)]"},
    StartCase{"formattedRecoveryRange", 5, Pick::Mounted, true, false, Go::Next, true, true, 4,
        "startMakingTree [\"Advanced Scan\", 1, (jpg)]"},
    StartCase{"formattedRecoverySkip", 5, Pick::Mounted, false, false, Go::Skip, true, false, 5,
        "startMakingTree [\"Advanced Scan\", 0]"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct ResumeCase {
    const char* name;
    int scanMode;
    int treeScanMode;
    // This value chooses the body that is resumed. The row "disk" has 3 and gets
    // scanForDeletedFilesDisk, although signaturesOnly has the same scanMode with 2 and gets
    // scanForDeletedFiles.
    int rawSearchMode;
    const char* started;
};

void PrintTo(const ResumeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResumeTable : public ScanSetUp, public ::testing::WithParamInterface<ResumeCase> {};

} // namespace

// The launcher restarted the program after a crash; the snapshot has been loaded.
TEST_P(ResumeTable, TheResumeTailAndTheMarkedExtensions)
{
    const ResumeCase& c = GetParam();
    autoStartAfterRawCrash = true;
    controller->scanMode = c.scanMode;
    controller->treeScanMode = c.treeScanMode;
    controller->rawSearchMode = c.rawSearchMode;
    controller->mainScanStatus = "Searching for deleted files from Restored";
    auto restored = std::make_shared<Volume>();
    // Differs from both the full range of 0 to 100 and the slider positions below, so the checks
    // at the end can tell where the range came from.
    restored->setRawSearchStart(10, 60);
    controller->selectedVolume = restored;
    // The second name is in no catalogue and should be passed over without an alert, leaving one
    // marked type.
    controller->autoRecSigExtArray = Array::make({"jpg", "gone"});
    // Too large for 32 bits, so a narrowed value would show in the options. Rows that search
    // signatures carry it near the end, followed by "auto"; the rows with rawSearchMode 0 and 5
    // have neither.
    controller->autoRecBeginSize = 123456789012ull;
    range().startSlider->setValue(30);
    range().endSlider->setValue(30); // a range that a fresh start refuses

    controller->scanAutoRecovery();

    ASSERT_EQ(startedScans.size(), 1u);
    EXPECT_EQ(describe(startedScans[0]), c.started);
    // Resuming must go on with the restored object; a Volume built anew would lose what the
    // snapshot put into it.
    EXPECT_EQ(startedScans[0].volume, restored);
    EXPECT_FLOAT_EQ(restored->startPos, 10.0f) << "the restored Volume keeps its own range";
    EXPECT_FLOAT_EQ(restored->endPos, 60.0f);
    // The status text is kept from the snapshot and not composed again from a record, since none
    // was chosen in this run.
    EXPECT_EQ(controller->mainScanStatus, "Searching for deleted files from Restored");
    EXPECT_EQ(window->progressScreen()->textFieldMainScanStatus->text().toStdString(), controller->mainScanStatus);
    EXPECT_EQ(screen(), Screens::Progress);
    EXPECT_TRUE(scanIsRunning);
    EXPECT_EQ(controller->scanMode, c.scanMode);
    EXPECT_EQ(controller->treeScanMode, c.treeScanMode);
    // The stored list is used once and then released, so a later start cannot pick it up.
    EXPECT_EQ(controller->autoRecSigExtArray, nullptr);
    // Also holds for fileSystemOnly and treeOnly, whose options carry no types: the marks are
    // restored whichever scan follows.
    EXPECT_EQ(markedTypes(), 1) << "only the stored extension the catalogue holds";
    ASSERT_EQ(editor().sigSelArray().size(), 1u);
    // The selection must hold the catalogue's own node, because a copy would not follow later
    // changes of the mark.
    EXPECT_EQ(editor().sigSelArray()[0].get(), type("jpg"));
    EXPECT_TRUE(alerts.shown.empty());
}

namespace {

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ResumeTable, ::testing::Values(
    ResumeCase{"fileSystemOnly", 1, 0, 0, kFilesOnly},
    ResumeCase{"fileSystemAndSignatures", 1, 0, 1,
        "scanForDeletedFiles [1, 1, (jpg), 0, 123456789012, \"auto\"]"},
    ResumeCase{"signaturesOnly", 3, 0, 2, "scanForDeletedFiles [0, 1, (jpg), 1, 123456789012, \"auto\"]"},
    ResumeCase{"disk", 3, -1, 3, "scanForDeletedFilesDisk [(jpg), 1, 123456789012, \"auto\"]"},
    ResumeCase{"treeAndSignatures", 4, 1, 4,
        "startMakingTree [\"Advanced Scan\", 1, (jpg), 123456789012, \"auto\"]"},
    ResumeCase{"treeOnly", 5, 1, 5, "startMakingTree [\"Advanced Scan\", 0]"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace

TEST_F(ScanSetUp, ASnapshotNamingNoScanStartsNothing)
{
    autoStartAfterRawCrash = true;
    controller->scanMode = 1;
    // The tables cover 0 to 5, so 9 selects no scan body.
    controller->rawSearchMode = 9;
    controller->selectedVolume = std::make_shared<Volume>();
    // Leaves a known screen showing, so that the check against Progress below says something about
    // the resume.
    window->showScreen(Screens::RecoverFiles);
    LogCapture log;
    controller->scanAutoRecovery();
    EXPECT_TRUE(startedScans.empty());
    EXPECT_FALSE(scanIsRunning) << "no Progress screen waits for a scan that never started";
    EXPECT_NE(screen(), Screens::Progress);
    // The whole log is compared, so any second line fails the test as well.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"rawSearchMode 9 names no scan; none is started"});
}

TEST_F(ScanSetUp, TheRangeScreen)
{
    window->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    controller->scanMode = 3;
    controller->selectedDrvOrVolDict = diskRecord("/dev/sdx", 2'000'000'000ull);
    controller->prepareForScan();
    ASSERT_EQ(screen(), Screens::Signatures);
    signatures().rawSearchCheckBox->click();
    mark("jpg");
    signatures().nextButtonSigTab->click();
    ASSERT_EQ(screen(), Screens::RawSlider);

    // Reads the labels anew on each call, which lets one comparison cover all three after every
    // change.
    auto texts = [&] {
        return std::vector<std::string>{range().textFieldSizeOfRawScanDrvVol->text().toStdString(),
            range().textFieldStartSliderStatus->text().toStdString(),
            range().textFieldEndSliderStatus->text().toStdString()};
    };
    // Sizes use decimal units: the disk has 2000000000 bytes, so 25% gives 500.00 MB and 75% gives
    // 1.50 GB.
    EXPECT_EQ(texts(), (std::vector<std::string>{"2.00 GB", "0% 0 KB", "100% 2.00 GB"}));
    range().startSlider->setValue(25);
    EXPECT_EQ(range().textFieldStartSliderStatus->text(), QStringLiteral("25% 500.00 MB"));
    range().endSlider->setValue(75);
    EXPECT_EQ(range().textFieldEndSliderStatus->text(), QStringLiteral("75% 1.50 GB"));
    // The handler is called with a sender that is neither slider, so it must leave the labels as
    // they are.
    controller->rawSliderChanged(range().buttonRawSliderNext);
    EXPECT_EQ(texts(), (std::vector<std::string>{"2.00 GB", "25% 500.00 MB", "75% 1.50 GB"}))
        << "only the sliders change their labels";

    // An empty range is refused, and nothing starts.
    range().startSlider->setValue(40);
    // Equal positions are enough for a refusal, because the start has to be strictly less than the
    // end.
    range().endSlider->setValue(40);
    // Supplies the press of the single OK button, index 0.
    alerts.script({0});
    range().buttonRawSliderNext->click();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "! Can not continue");
    EXPECT_EQ(alerts.shown[0].text, "The start position should be less than end position. Please set them accordingly.");
    EXPECT_EQ(alerts.shown[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(screen(), Screens::RawSlider);
    EXPECT_FALSE(scanIsRunning);
    EXPECT_TRUE(startedScans.empty());

    // Corrected positions must be taken from the same screen after the refusal, without entering
    // the signature screen again.
    range().startSlider->setValue(10);
    range().endSlider->setValue(60);
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "screen-raw-slider-disk.png")));
    range().buttonRawSliderNext->click();
    ASSERT_EQ(startedScans.size(), 1u);
    // The slider positions reach the Volume as percentages, not as byte or sector positions.
    EXPECT_FLOAT_EQ(controller->selectedVolume->startPos, 10.0f);
    EXPECT_FLOAT_EQ(controller->selectedVolume->endPos, 60.0f);
    ProgressScreen& progress = *window->progressScreen();
    // The disk's name is put together from its model, serial and revision.
    EXPECT_EQ(controller->mainScanStatus, "Searching for music, video and photos from Kestrel SSD KS1 R1");
    EXPECT_EQ(progress.textFieldMainScanStatus->text().toStdString(), controller->mainScanStatus);
    EXPECT_TRUE(std::regex_match(progress.textFieldScanStartTime->text().toStdString(),
        std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(window->treeScreen()->findTextFieldSelectedIndex->text(), QStringLiteral(" "));
    EXPECT_DOUBLE_EQ(progress.progress->minValue(), 0);
    // The scan's own records then fill the screen.
    controller->updateProgress(Dict::make(
        {{"Size Done", Value::unsignedInteger(1'500'000)}, {"Total Size", Value::unsignedInteger(2'000'000'000)}}));
    // 1500000 of 2000000000 bytes, again in decimal units.
    EXPECT_EQ(progress.textFieldSizeDone->text(), QStringLiteral("Completed: 1.50 MB / 2.00 GB"));
}

TEST_F(ScanSetUp, BackFromTheRangeScreen)
{
    controller->scanMode = 1;
    controller->selectedDrvOrVolDict = mountedVolume("Apple_HFS", true);
    controller->prepareForScan();
    signatures().rawSearchCheckBox->click();
    mark("jpg");
    signatures().nextButtonSigTab->click();
    ASSERT_EQ(screen(), Screens::RawSlider);
    // Next has already moved the mark into the selection array, so going back has both the array
    // and the marks to clear.
    EXPECT_EQ(editor().sigSelArray().size(), 1u);

    range().buttonRawSliderBack->click();
    EXPECT_EQ(screen(), Screens::Signatures);
    EXPECT_TRUE(editor().sigSelArray().empty());
    EXPECT_EQ(markedTypes(), 0);
    EXPECT_FALSE(signatures().rawSearchCheckBox->isChecked());
    // With no type marked there is nothing to search for, so Next has to be off again just as on a
    // first entry.
    EXPECT_FALSE(signatures().nextButtonSigTab->isEnabled());
    EXPECT_TRUE(startedScans.empty());
}

TEST_F(ScanSetUp, TheSignatureScreenOnEntry)
{
    TreeScreen& tree = *window->treeScreen();
    // Spoils the fields and the box first, so that the checks below prove a reset and cannot pass
    // on untouched defaults.
    tree.findField->setText(QStringLiteral("jpg"));
    signatures().findFTSearchField->setText(QStringLiteral("mp3"));
    signatures().rawSearchCheckBox->setChecked(true);
    signatures().rawSearchCheckBox->setEnabled(false);
    controller->scanMode = 1;
    controller->selectedDrvOrVolDict = mountedVolume("Apple_HFS", true);
    controller->prepareForScan();
    EXPECT_EQ(screen(), Screens::Signatures);
    // The prompts are ordinary text in the fields, which is why the entry has to write them back.
    EXPECT_EQ(tree.findField->text(), QStringLiteral("Find"));
    EXPECT_EQ(signatures().findFTSearchField->text(), QStringLiteral("Find (type e.g. mp3 and press return)"));
    EXPECT_FALSE(signatures().rawSearchCheckBox->isChecked());
    EXPECT_TRUE(signatures().rawSearchCheckBox->isEnabled());
    EXPECT_FALSE(editor().sigRootArray().empty()) << "the goal's catalogue, loaded";
    EXPECT_EQ(markedTypes(), 0);

    // Marks and catalogue do not survive a new entry.
    mark("jpg");
    // Enters the signature screen a second time, by way of the normal tree scan. The catalogue is
    // loaded again, and the mark just made goes with the old one.
    controller->treeScanModeStdScanClicked();
    EXPECT_EQ(controller->treeScanMode, 0);
    EXPECT_EQ(markedTypes(), 0);
}

TEST_F(ScanSetUp, ListsWithoutASelectionAndRecordsWithoutAVolume)
{
    PTListScreen& partitions = *window->ptListScreen();
    PTScanListScreen& found = *window->ptScanListScreen();
    controller->scanMode = 4;
    controller->selectedDrvOrVolDict = diskRecord("/dev/sdx", 2'000'000'000ull);
    controller->partitionListDictArray->addObject(partitionRecord("Apple_HFS", 0));
    controller->fillCellArrayPTList();
    window->showScreen(Screens::PTList);

    // The handlers are called directly because click() does nothing on a disabled button. They
    // must cope with an empty selection themselves.
    controller->ptListNextClicked();
    controller->ptScanListNextClicked();
    EXPECT_EQ(screen(), Screens::PTList);
    EXPECT_EQ(controller->selectedVolume, nullptr);
    EXPECT_FALSE(scanIsRunning);

    // The search box alone enables Next.
    partitions.buttonPTListCheckBoxScanForVolumes->click();
    EXPECT_TRUE(partitions.buttonPTListNext->isEnabled());
    // A second click clears the box, and with no row selected Next has to go off again.
    partitions.buttonPTListCheckBoxScanForVolumes->click();
    EXPECT_FALSE(partitions.buttonPTListNext->isEnabled());
    selectRow(partitions.tableViewPTList, 0);
    EXPECT_TRUE(partitions.buttonPTListNext->isEnabled());

    // A partition of neither known content: the Volume is made, and nothing more happens.
    controller->partitionListDictArray->objectAtIndex(0).dict()->setObject("Linux", "Content");
    // The tables are filled again from the changed record, and the row is then selected anew.
    controller->fillCellArrayPTList();
    selectRow(partitions.tableViewPTList, 0);
    partitions.buttonPTListNext->click();
    EXPECT_EQ(screen(), Screens::PTList);
    ASSERT_NE(controller->selectedVolume, nullptr);
    EXPECT_EQ(controller->selectedVolume->volumeContent, "Linux");
    // Records the list the pick came from: 0 for the partitions, 1 for the found volumes and -1 as
    // long as neither was used.
    EXPECT_EQ(controller->isPTListOrPTScanListChosen, 0);

    // Records from which no Volume can be made are refused, the list kept.
    for (bool foundList : {false, true}) {
        SCOPED_TRACE(foundList);
        DictRef noContent = partitionRecord("Apple_HFS", foundList ? 1 : 0);
        // Content is the key that a Volume cannot be made without; the rest of the record stays
        // complete.
        noContent->removeObjectForKey("Content");
        ArrayRef list = foundList ? controller->partitionScanListDictArray : controller->partitionListDictArray;
        list->removeAllObjects();
        list->addObject(noContent);
        // Drops the Volume left by the step before, so that the null check at the end speaks for
        // this round.
        controller->selectedVolume.reset();
        controller->fillCellArrayPTList();
        window->showScreen(foundList ? Screens::PTScanList : Screens::PTList);
        selectRow(foundList ? found.tableViewScanPTList : partitions.tableViewPTList, 0);
        // Shown alerts add up over the rounds, so without this the second round would count two.
        alerts.shown.clear();
        (foundList ? found.buttonPTScanListNext : partitions.buttonPTListNext)->click();
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].text, kCorruption);
        EXPECT_EQ(screen(), foundList ? Screens::PTScanList : Screens::PTList);
        EXPECT_EQ(controller->selectedVolume, nullptr);
    }
}

namespace {

struct SampleCase {
    const char* name;
    // Also the index into the table of entry methods in the test, so it must lie between 0 and 5.
    int scanMode;
    const char* row; // the title of the drive-list row chosen
    const char* screen;
    // In the rows below a mounted volume gives 2 and a whole disk gives 3. Partitions and found
    // volumes give 0 and 1 and are covered by other tests.
    int volumeScanType; // -1: no Volume
    bool filterTreeForMedia;
    // Stays at -1 in the rows below except for scanMode 5, which sets the advanced tree scan, 1,
    // without asking.
    int treeScanMode;
};

void PrintTo(const SampleCase& c, std::ostream* os)
{
    *os << c.name;
}

// The controller over the sample machine's drive list, every mounted volume readable.
class OverTheSampleMachine : public ScanSetUp {
protected:
    void SetUp() override
    {
        ScanSetUp::SetUp();
        SampleMachine::build(tree);
        SampleMachine::serveVolumes(device);
        auto env = environment();
        env.mediaRegistry = &registry;
        env.mountTable = &mounts;
        // The base has already made a controller over its own environment. It is replaced once the
        // sample tree is complete, so that the drive list is read from the sample machine.
        remakeController(env);
    }
    // Declared before the registry and the mount table, which take its root when they are
    // constructed. Its contents follow later, in SetUp.
    FakeSystemTree tree;
    InMemoryDevice device;
    LinuxMediaRegistry registry{tree.root()};
    LinuxMountTable mounts{tree.root()};
};

class SampleMachineRecords : public OverTheSampleMachine, public ::testing::WithParamInterface<SampleCase> {};

} // namespace

// The drive-list refusal through the real table: the record of the row chosen.
TEST_F(OverTheSampleMachine, AnUnreadVolumeIsRefusedOnTheDriveList)
{
    controller->recoverFilesAdvanced();
    // The drive list is loaded in the background, and its rows and records can be used only when
    // that is over.
    ASSERT_TRUE(pumpUntil([&] { return !controller->drivesLoading(); }));
    QTableView* drives = window->drivesListScreen()->tableViewDrives;
    ASSERT_GT(drives->model()->rowCount(), 0);

    // Called directly, so that the handler itself has to deal with the missing selection.
    controller->nextButtonInDrivesListTabClicked();
    EXPECT_EQ(controller->selectedDrvOrVolDict, nullptr) << "Next with nothing selected does nothing";
    EXPECT_TRUE(alerts.shown.empty());

    // Two forms of an unread volume, a dash as its content and no content key at all. Both must
    // lead to the same refusal.
    for (Value content : {Value("-"), Value()}) {
        SCOPED_TRACE(describe(content));
        // The controller's own record is altered and not a copy, so the row chosen below carries
        // the change.
        DictRef record = controller->volumeDictArray()->objectAtIndex(0).dict();
        if (content.isNil())
            record->removeObjectForKey("Content");
        else
            record->setObject(content, "Content");
        alerts.shown.clear();
        selectRow(drives, 0);
        window->drivesListScreen()->nextButtonInDrivesList->click();
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, "Information");
        EXPECT_EQ(alerts.shown[0].text, kCorruption);
        EXPECT_EQ(alerts.shown[0].buttons, std::vector<std::string>{"OK"});
        EXPECT_EQ(screen(), Screens::DrivesList);
        EXPECT_EQ(controller->selectedVolume, nullptr);
    }
}


// prepareForScan for each scanMode, over the records of the sample machine's drive list.
TEST_P(SampleMachineRecords, WhatPrepareForScanBuilds)
{
    const SampleCase& c = GetParam();
    // Indexed by scanMode; the number in each pair only repeats the position, so the order of the
    // entries must be kept.
    const std::pair<int, void (Controller::*)()> modes[] = {{0, &Controller::recoverFilesFast},
        {1, &Controller::recoverFilesAdvanced}, {2, &Controller::recoverPhotosFast},
        {3, &Controller::recoverPhotosAdvanced}, {4, &Controller::recoverPartitionAndDrivesFast},
        {5, &Controller::recoverPartitionAndDrivesAdvanced}};
    (controller.get()->*modes[c.scanMode].second)();
    ASSERT_TRUE(pumpUntil([&] { return !controller->drivesLoading(); }));
    QTableView* drives = window->drivesListScreen()->tableViewDrives;
    std::vector<std::string> titles = rowTitles(drives);
    // Finds the row by its title, so the cases do not depend on the order of the drive list.
    auto at = std::find(titles.begin(), titles.end(), c.row);
    ASSERT_NE(at, titles.end()) << c.row;
    selectRow(drives, static_cast<int>(at - titles.begin()));
    window->drivesListScreen()->nextButtonInDrivesList->click();

    EXPECT_EQ(screen(), c.screen);
    // The choice was made on the drive list, so neither partition list may be noted as its source.
    EXPECT_EQ(controller->isPTListOrPTScanListChosen, -1);
    EXPECT_EQ(controller->treeScanMode, c.treeScanMode);
    EXPECT_TRUE(alerts.shown.empty());
    // A disk chosen for partition recovery becomes selectedDrive and not a Volume, as the volume
    // is picked only on the next screen. The checks on the Volume below do not apply to it.
    if (c.volumeScanType < 0) {
        EXPECT_EQ(controller->selectedVolume, nullptr);
        ASSERT_NE(controller->selectedDrive, nullptr);
        EXPECT_EQ(controller->selectedDrive->path, controller->selectedDrvOrVolDict->stringForKey("Path"));
        EXPECT_NE(controller->selectedDrive->path, "");
        EXPECT_FALSE(window->ptListScreen()->buttonPTListCheckBoxScanForVolumes->isChecked());
        // The list has just been shown with nothing selected and the search box clear, so there is
        // no way on yet.
        EXPECT_FALSE(window->ptListScreen()->buttonPTListNext->isEnabled());
        return;
    }
    ASSERT_NE(controller->selectedVolume, nullptr);
    EXPECT_EQ(controller->selectedVolume->volumeScanType, c.volumeScanType);
    // True in the rows of the photo modes 2 and 3, and false in the others.
    EXPECT_EQ(controller->selectedVolume->filterTreeForMedia, c.filterTreeForMedia);
    EXPECT_EQ(controller->selectedVolume->path, controller->selectedDrvOrVolDict->stringForKey("Path"));
}

namespace {

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SampleMachineRecords, ::testing::Values(
    // "Mac Data" is journaled HFS+, "nvme" HFSX without a journal.
    SampleCase{"fastFiles", 0, "Mac Data", Screens::Progress, 2, false, -1},
    SampleCase{"fastFilesWithoutSupport", 0, "nvme", Screens::Signatures, 2, false, -1},
    SampleCase{"advancedFiles", 1, "STICK", Screens::Signatures, 2, false, -1},
    SampleCase{"fastPhotos", 2, "CARD", Screens::Signatures, 2, true, -1},
    SampleCase{"advancedPhotosOfADisk", 3, "Kestrel SSD 500GB KS500A0001 RVT02B6Q", Screens::Signatures, 3, true, -1},
    SampleCase{"partitionsOfADisk", 4, "Wren Pocket Drive 1.00", Screens::PTList, -1, false, -1},
    SampleCase{"formattedRecovery", 5, "Mac Data", Screens::Signatures, 2, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

HfsImageBuilder smallVolume(const std::string& name)
{
    // Returned by value, so that callers can go on changing the kind or the creation date before
    // they build the image.
    HfsImageBuilder b;
    b.setVolumeName(name).setVolumeCreateDate(3'600'000'000u);
    auto docs = b.addFolder(HfsImageBuilder::root, "Docs");
    b.addFile(docs, "note.txt", {'k', 'e', 'p', 't'});
    return b;
}

} // namespace

TEST_F(ScanSetUp, ThePartitionListIsReadFromTheDisksMap)
{
    const uint64_t sectors = 65536;
    DiskImageBuilder d(PartitionScheme::Apm, sectors);
    // The map's name and the volume's own name are deliberately different, here "Macintosh HD" and
    // "Alpha", so the test can tell which one the list shows.
    d.add({.kind = PartitionKind::Hfs, .sectors = 20480, .name = "Macintosh HD", .hfs = smallVolume("Alpha")});
    // Stands between the two HFS partitions to show that the list leaves it out and still finds
    // the one behind it.
    d.add({.kind = PartitionKind::Fat12, .sectors = 4096, .name = "Stick"});
    d.add({.kind = PartitionKind::HfsX, .sectors = 20480, .name = "Case",
        .hfs = smallVolume("Beta").setKind(HfsKind::HfsX)});
    const std::string path = file("apm.img");
    DiskImageLayout layout = d.build(path);
    DictRef disk = diskRecord(path, sectors * 512);
    // A list shown before, of another disk.
    controller->partitionListDictArray->addObject(partitionRecord("Apple_HFS", 0));
    // Puts a row of another disk into the table, which must be gone once the new map has been
    // read.
    controller->fillCellArrayPTList();

    controller->scanMode = 4;
    controller->selectedDrvOrVolDict = disk;
    controller->prepareForScan();

    EXPECT_EQ(screen(), Screens::PTList);
    ASSERT_NE(controller->selectedDrive, nullptr);
    EXPECT_EQ(controller->selectedDrive->path, path);
    QTableView* table = window->ptListScreen()->tableViewPTList;
    // The names come from the volumes and not from the map, and the FAT partition is missing.
    EXPECT_EQ(rowTitles(table), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_FALSE(DriveTables::hasSelection(table));
    ASSERT_EQ(controller->partitionListDictArray->count(), 2u);
    DictRef first = controller->partitionListDictArray->objectAtIndex(0).dict();
    EXPECT_EQ(first->uint64ForKey("Volume Start"), layout.partitions[0].start);
    EXPECT_EQ(first->int64ForKey("Preferred Block Size"), 512);
    // The map counts in sectors, and the size in bytes has to be worked out from that with the
    // 512-byte block.
    EXPECT_EQ(first->uint64ForKey("Size"), first->uint64ForKey("Volume Size In Sectors") * 512);
    // This and the next value are not in the map; they are handed down from the record of the
    // disk.
    EXPECT_EQ(first->stringForKey("IOBundleResourceFile"), "Internal.svg");
    EXPECT_EQ(first->stringForKey("bundle path"), "nil");

    selectRow(table, 1);
    window->ptListScreen()->buttonPTListNext->click();
    EXPECT_EQ(screen(), Screens::TreeScanMode);
    EXPECT_EQ(controller->isPTListOrPTScanListChosen, 0);
    EXPECT_EQ(controller->selectedDrive, nullptr) << "released once a volume is picked";
    ASSERT_NE(controller->selectedVolume, nullptr);
    EXPECT_EQ(controller->selectedVolume->volumeScanType, 0);
    // Row 1 of the list is partition 2 of the layout, because the layout also counts the FAT
    // partition between them.
    EXPECT_EQ(controller->selectedVolume->HPlusVolStart, layout.partitions[2].start);
    EXPECT_EQ(controller->selectedVolume->volumeName, "Beta");

    // A disk without a map leaves the list empty, not the last disk's rows.
    controller->selectedDrvOrVolDict = diskRecord(blankDisk, kBlankSectors * 512);
    controller->prepareForScan();
    EXPECT_EQ(screen(), Screens::PTList);
    EXPECT_TRUE(rowTitles(table).empty());
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(ScanSetUp, TheLostVolumeSearchFromThePartitionList)
{
    window->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A disk without a partition map holding two volumes.
    const uint64_t sectors = 16384;
    const std::string path = file("lost.img");
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, sectors * 512);
    // The offset is in bytes: sector 2048 times 512 is 1048576. The expectations below are in
    // sectors.
    smallVolume("Lost Photos").build(path, 2048 * 512);
    // The later creation date keeps the two volumes apart beyond their names and positions.
    smallVolume("Old Work").setVolumeCreateDate(3'600'000'100u).build(path, 10240 * 512);

    controller->scanMode = 4;
    controller->selectedDrvOrVolDict = diskRecord(path, sectors * 512);
    controller->prepareForScan();
    PTListScreen& list = *window->ptListScreen();
    ASSERT_EQ(screen(), Screens::PTList);
    EXPECT_FALSE(list.buttonPTListNext->isEnabled());
    list.buttonPTListCheckBoxScanForVolumes->click();
    ASSERT_TRUE(list.buttonPTListNext->isEnabled());
    list.buttonPTListNext->click();

    // The GUI thread goes on at once; the search reports as it runs.
    EXPECT_EQ(screen(), Screens::PTScanProg);
    EXPECT_TRUE(scanIsRunning);
    PTScanProgressScreen& progress = *window->ptScanProgressScreen();
    EXPECT_TRUE(std::regex_match(progress.textFieldScanForVolumesStartTime->text().toStdString(),
        std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_DOUBLE_EQ(progress.progressIndicatorScanForVolumes->minValue(), 0);
    // The search knows the size of the disk, so it can show real progress from the start.
    EXPECT_FALSE(progress.progressIndicatorScanForVolumes->isIndeterminate());
    ASSERT_NE(controller->selectedDrive, nullptr);
    EXPECT_EQ(controller->selectedDrive->path, path);
    // A second of the clock each time round: the tick and the elapsed time move on.
    ASSERT_TRUE(pumpUntil(
        [&] {
            // Advancing inside the condition moves the clock each time it is evaluated, so the
            // tests need not wait for real seconds.
            clock->advance(1);
            return screen() == Screens::PTScanList;
        },
        60000));

    EXPECT_FALSE(scanIsRunning);
    // Listed in the order of their position on the disk, at sectors 2048 and 10240.
    EXPECT_EQ(rowTitles(window->ptScanListScreen()->tableViewScanPTList),
        (std::vector<std::string>{"Lost Photos", "Old Work"}));
    EXPECT_EQ(window->ptScanListScreen()->textFieldNumFoundVolumes->text(), QStringLiteral("2"));
    DictRef lost = controller->partitionScanListDictArray->objectAtIndex(0).dict();
    EXPECT_EQ(lost->uint64ForKey("Volume Start"), 2048u);
    // The list record must carry a byte size next to its sector count, as the records from a
    // partition map do.
    EXPECT_EQ(lost->uint64ForKey("Size"), lost->uint64ForKey("Volume Size In Sectors") * 512) << "completed";
    QTableView* live = progress.tableViewScanForVolumes;
    // The table on the progress screen gets its own row for each volume while the search runs,
    // separate from the final list.
    ASSERT_EQ(live->model()->rowCount(), 2);
    EXPECT_EQ(live->model()->index(0, 0).data().toString(), QStringLiteral("Volume Found @ Sector: 2048"));
    ASSERT_FALSE(controller->volumeProgressRecords.empty());
    EXPECT_TRUE(controller->volumeProgressRecords.back().contains("Scan Complete"));
    // Brought back only to keep a picture with its rows filled. The list is shown again
    // afterwards, since the next steps work there.
    window->showScreen(Screens::PTScanProg);
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "screen-pt-scan-prog-search.png")));
    window->showScreen(Screens::PTScanList);

    selectRow(window->ptScanListScreen()->tableViewScanPTList, 1);
    window->ptScanListScreen()->buttonPTScanListNext->click();
    EXPECT_EQ(screen(), Screens::TreeScanMode);
    EXPECT_EQ(controller->isPTListOrPTScanListChosen, 1);
    EXPECT_EQ(controller->selectedDrive, nullptr);
    ASSERT_NE(controller->selectedVolume, nullptr);
    EXPECT_EQ(controller->selectedVolume->volumeScanType, 1);
    // The sector at which "Old Work" was written, so the second row leads to the second volume.
    EXPECT_EQ(controller->selectedVolume->HPlusVolStart, 10240u);

    // A second search starts from empty lists.
    window->treeScanModeScreen()->buttonTreeScanModeBack->click();
    window->ptScanListScreen()->buttonPTScanListBack->click();
    list.buttonPTListCheckBoxScanForVolumes->click();
    list.buttonPTListNext->click();
    // Checked before events are processed again, so the rows must have been cleared by the start
    // itself and not by a first report.
    EXPECT_EQ(live->model()->rowCount(), 0);
    ASSERT_TRUE(pumpUntil([&] { return screen() == Screens::PTScanList; }, 60000));
    // Two and not four: the volumes of the first search are not kept beside those of the second.
    EXPECT_EQ(controller->partitionScanListDictArray->count(), 2u);
}

// A real scan thread, started as the program starts it: the worker keeps the Volume and the
// GUI thread does not wait for it.
TEST_F(ScanSetUp, AStartedScanRunsOnItsWorkerToTheTree)
{
    const std::string path = file("volume.img");
    {
        std::vector<uint8_t> bytes = HfsImageBuilder::emptyVolume(HfsKind::HfsPlus, 512, true);
        // The image is written inside a block of its own, so the stream is closed and its data is
        // in the file before the scan opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    FakeSleepInhibitors sleep;
    auto env = environment();
    // Without the recording function the controller starts a real worker thread.
    env.startScanThread = nullptr;
    remakeController(env);
    DictRef record = mountedVolume("Apple_HFS", true);
    record->setObject(path, "Path");
    // The stock record claims 409600 sectors, so the size is replaced by that of the image for the
    // scan to stay inside the file.
    record->setObject(Value::unsignedInteger(std::filesystem::file_size(path)), "Size");
    // With file-system support this mode goes straight to the scan, so no screen has to be worked
    // first.
    controller->scanMode = 0;
    controller->selectedDrvOrVolDict = record;
    controller->prepareForScan();
    EXPECT_TRUE(scanIsRunning);
    // A weak reference, so that the test does not itself keep alive the Volume whose release it
    // checks at the end.
    std::weak_ptr<Volume> volume = controller->selectedVolume;
    ASSERT_FALSE(volume.expired());
    // Waits for both, because the tree is still being built after the scan flag has gone down.
    ASSERT_TRUE(pumpUntil([&] { return !scanIsRunning && !controller->treeWorkRunning(); }, 60000));
    EXPECT_EQ(screen(), Screens::Tree);
    ASSERT_NE(controller->selectedVolume, nullptr);
    EXPECT_NE(controller->selectedVolume->dirRoot, nullptr);
    // Two references to one tree, not a copy, so freeing it has to deal with both.
    EXPECT_EQ(controller->dirRootTemp, controller->selectedVolume->dirRoot);
    EXPECT_EQ(controller->mainScanStatus, "Searching for deleted files from Mac Data");
    // The tree is freed in the background too, so its effects can be checked only after the next
    // wait.
    controller->freeTree(false);
    ASSERT_TRUE(pumpUntil([&] { return !controller->treeWorkRunning(); }));
    EXPECT_EQ(controller->selectedVolume, nullptr);
    EXPECT_TRUE(volume.expired()) << "the worker let the Volume go when its body ended";
}
