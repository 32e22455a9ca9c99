/*
 * Runs the recovery controller and its window over a fake machine and checks what clicks and calls
 * leave behind: the current screen, the mode number, the heading, the table rows and the state of
 * the buttons. The fixture points the controller at a sample system tree through a registry that
 * can be made to wait, so a drive-list loading can be stopped halfway and looked at. Single clicks
 * from a prepared state are rows of one table, run by one parameterized test; longer sequences
 * have tests of their own. Drive lists load asynchronously, so a test that starts a loading calls
 * settle() before it looks at the outcome.
 */
#include "AppGlobals.h"
#include "AppTest.h"
#include "FakeSystemTree.h"
#include "HoverButton.h"
#include "InMemoryDevice.h"
#include "LinuxMediaRegistry.h"
#include "LinuxMountTable.h"
#include "PTScanProgressScreen.h"
#include "ProgressIndicator.h"
#include "RecordRole.h"
#include "SampleMachine.h"
#include "ScreenIdentifiers.h"
#include "Screenshots.h"
#include "SignaturesScreen.h"
#include "TableRows.h"

#include <QAbstractItemModel>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

using Controller = Kavro_Recovery_SoftwareAppDelegate;

// A registry that answers as another one does, but only once it is let go.
class HeldRegistry : public MediaRegistry {
public:
    // Keeps only a reference, so the real registry must outlive this one; the fixture sees to that
    // by declaring machine before registry.
    explicit HeldRegistry(const MediaRegistry& real) : real_(real) {}
    // Runs on whichever thread asks. The wait gives up the mutex while it sleeps, which lets the
    // test thread call asked() and release() meanwhile. The real registry is then asked with the
    // mutex taken again.
    Answer media() const override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Set before the wait, so asked() already answers true while the caller is still stuck
        // here. Set after it, a test could never see that the loading had got this far.
        asked_ = true;
        // The predicate covers spurious wake-ups and a release() that came before the wait. With
        // held_ false, as at the start, it passes at once and the registry just forwards.
        changed_.wait(lock, [&] { return !held_; });
        return real_.media();
    }
    // Call this before the loading starts. Clearing asked_ keeps an earlier loading from being
    // taken for the one the test now waits for.
    void hold()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = true;
        asked_ = false;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        // Notified after the inner block has given up the mutex, so the woken thread can take it
        // without waiting for this one.
        changed_.notify_all();
    }
    bool asked() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }

private:
    const MediaRegistry& real_;
    // Mutable, like changed_ and asked_, because media() is const in the interface yet has to
    // lock, wait and note the question.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool held_ = false;
    mutable bool asked_ = false;
};

// The controller over the sample machine, every mounted volume readable.
class Navigation : public AppTest {
protected:
    // The tree and the device are filled first, since the controller made by remakeFor() reads its
    // drives from them.
    void SetUp() override
    {
        AppTest::SetUp();
        SampleMachine::build(tree);
        SampleMachine::serveVolumes(device);
        remakeFor(0);
    }
    // A test that leaves at a failed ASSERT between hold() and release() would leave the loading
    // thread waiting. Letting it go comes first, so that it can run on before the base class tears
    // down.
    void TearDown() override
    {
        registry.release();
        AppTest::TearDown();
    }
    // Call this before setting fields of the controller or the window for a test. The environment
    // holds plain pointers to the fixture's registry and mount table, not copies.
    void remakeFor(int usingWhichPart)
    {
        auto env = environment();
        env.usingWhichPart = usingWhichPart;
        env.mediaRegistry = &registry;
        env.mountTable = &mounts;
        remakeController(env);
    }
    // Runs the events until the drive-list loadings have ended.
    void settle() { ASSERT_TRUE(pumpUntil([&] { return !controller->drivesLoading(); })); }

    QTableView* drivesTable() const { return window->drivesListScreen()->tableViewDrives; }
    QString heading() const { return window->drivesListScreen()->textFieldHeadingDriveListTab->text(); }
    void select(QTableView* table, int row) { selectRow(table, row); }

    // The order of these members matters: machine and mounts are built from tree.root(), and
    // registry refers to machine, so each must come after what it uses.
    FakeSystemTree tree;
    InMemoryDevice device;
    LinuxMediaRegistry machine{tree.root()};
    HeldRegistry registry{machine};
    LinuxMountTable mounts{tree.root()};
};

// The Next button of the screens that have one.
QAbstractButton* nextOf(MainWindow& w, const std::string& screen)
{
    // The parameter is a std::string so that == compares the text; two const char* would be
    // compared by address.
    if (screen == Screens::DrivesList)
        return w.drivesListScreen()->nextButtonInDrivesList;
    if (screen == Screens::PTList)
        return w.ptListScreen()->buttonPTListNext;
    if (screen == Screens::PTScanList)
        return w.ptScanListScreen()->buttonPTScanListNext;
    if (screen == Screens::Signatures)
        return w.signaturesScreen()->nextButtonSigTab;
    // Screens such as the goal screens have no Next; callers must test for null before using the
    // result.
    return nullptr;
}

// One row of the table: the state to set up, the button to click, and the state expected
// afterwards. The fields are filled by position, so a new field or another order means changing
// every row.
struct Move {
    const char* name;
    // Decides where the home buttons lead: 0 to MainScreen, 1 to RecoverFiles, 2 to RecoverPhotos,
    // 3 to RecoverPartitions.
    int usingWhichPart;
    const char* from;
    // Fast and advanced files are 0 and 1, photos 2 and 3, partitions 4 and 5; -1 means no mode is
    // chosen yet.
    int scanMode;
    // Tells which list the user came through: -1 for the drive list alone, 0 for the partition
    // list, 1 for the list of found volumes. The Back button of the tree scan mode screen depends
    // on it.
    int chosenFrom; // isPTListOrPTScanListChosen
    // A function instead of a button, because the rows are built before a test has its window; it
    // is called with the window of the running test.
    std::function<QAbstractButton*(MainWindow&)> control;
    const char* to;
    int scanModeAfter;
    const char* heading; // nullptr: left as it was
};

class Moves : public Navigation, public ::testing::WithParamInterface<Move> {};

// A marker the controller has no reason to write, so finding it again proves that the heading was
// not touched.
const char* const kPrevious = "(previous heading)";

} // namespace

// Each Next is enabled beforehand, so the screen reached shows that entering it disabled it.
TEST_P(Moves, ScreenScanModeNextAndHeading)
{
    const Move& m = GetParam();
    // Comes before the scan mode and the chosen list are set, so that making the controller anew
    // cannot undo them.
    remakeFor(m.usingWhichPart);
    // Must stay above the loop that enables the Next buttons: entering a screen disables its own
    // Next, and the start screen's would be off again.
    window->showScreen(m.from);
    controller->scanMode = m.scanMode;
    controller->isPTListOrPTScanListChosen = m.chosenFrom;
    window->drivesListScreen()->textFieldHeadingDriveListTab->setText(QString::fromUtf8(kPrevious));
    for (const char* screen : Screens::All)
        if (QAbstractButton* next = nextOf(*window, screen))
            next->setEnabled(true);

    // click() does nothing on a disabled button, so a control that is wrongly disabled shows up as
    // a move that did not happen.
    m.control(*window)->click();
    settle();

    EXPECT_EQ(window->currentScreen(), m.to);
    EXPECT_EQ(controller->scanMode, m.scanModeAfter);
    // Only four screens have a Next. The row goalFiles ends on RecoverFiles, where nextOf() gives
    // null and the check is skipped; ptListBack ends on DrivesList, where it counts.
    if (QAbstractButton* next = nextOf(*window, m.to)) {
        EXPECT_FALSE(next->isEnabled()) << "nothing is chosen on the screen just entered";
    }
    // Reaching the drive list does not always write the heading: ptListBack expects the disk text
    // there, while signaturesBackToDrives has nullptr and expects the marker to be left.
    EXPECT_EQ(heading().toStdString(), m.heading ? m.heading : kPrevious);
    EXPECT_FALSE(window->windowLoadingDrives()->isVisible());
}

namespace {

using W = MainWindow;
// Each of these looks its button up when it is called, not when the table is built. They capture
// nothing and convert to the std::function in Move.
auto goalFiles = [](W& w) { return w.mainScreen()->buttonRecoverFiles; };
auto goalPhotos = [](W& w) { return w.mainScreen()->buttonRecoverPhotos; };
auto goalPartitions = [](W& w) { return w.mainScreen()->buttonRecoverPartitionAndDrives; };
auto filesFast = [](W& w) { return w.recoverFilesScreen()->buttonRecoverFilesFast; };
auto filesAdvanced = [](W& w) { return w.recoverFilesScreen()->buttonRecoverFilesAdvanced; };
auto photosFast = [](W& w) { return w.recoverPhotosScreen()->buttonRecoverPhotosFast; };
auto photosAdvanced = [](W& w) { return w.recoverPhotosScreen()->buttonRecoverPhotosAdvanced; };
auto partitionsFast = [](W& w) { return w.recoverPartitionsScreen()->buttonRecoverPartitionAndDrivesFast; };
auto partitionsAdvanced = [](W& w) { return w.recoverPartitionsScreen()->buttonRecoverPartitionAndDrivesAdvanced; };
auto filesBack = [](W& w) { return w.recoverFilesScreen()->buttonBackToMainScreenFromFileRecoveryTab; };
auto photosBack = [](W& w) { return w.recoverPhotosScreen()->buttonBackToMainScreenFromPhotoRecoveryTab; };
auto partitionsBack = [](W& w) {
    return w.recoverPartitionsScreen()->buttonBackToMainScreenFromPartitionAndDrivesRecoveryTab;
};
auto drivesBack = [](W& w) { return w.drivesListScreen()->backButtonInDrivesList; };
auto drivesRefresh = [](W& w) { return w.drivesListScreen()->refreshButtonInDrivesList; };
auto drivesHome = [](W& w) { return w.drivesListScreen()->buttonGoToHomeFromDrivesListTab; };
auto ptListBack = [](W& w) { return w.ptListScreen()->buttonPTListBack; };
auto ptListHome = [](W& w) { return w.ptListScreen()->buttonGoToHomeFromPTListTab; };
auto ptScanListBack = [](W& w) { return w.ptScanListScreen()->buttonPTScanListBack; };
auto ptScanListHome = [](W& w) { return w.ptScanListScreen()->buttonGoToHomeFromPTScanListTab; };
auto treeScanModeBack = [](W& w) { return w.treeScanModeScreen()->buttonTreeScanModeBack; };
auto treeScanModeHome = [](W& w) { return w.treeScanModeScreen()->buttonGoToHomeFromTreeScanModeTab; };
auto signaturesBack = [](W& w) { return w.signaturesScreen()->backButtonSigTab; };
auto signaturesHome = [](W& w) { return w.signaturesScreen()->buttonGoToHomeFromSignaturesTab; };
auto rawSliderHome = [](W& w) { return w.rawSliderScreen()->buttonGoToHomeFromRawSliderTab; };

// The volume text goes with modes 0, 1, 2 and 5, the disk text with mode 4, and the text for both
// with mode 3.
const char* const kVolume = "Please select volume to continue...";
const char* const kDisk = "Please select disk to continue...";
const char* const kBoth = "Please select disk / volume to continue...";


} // namespace

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Moves, ::testing::Values(
    // The goals; scanMode waits for a mode.
    Move{"goalFiles", 0, Screens::MainScreen, -1, -1, goalFiles, Screens::RecoverFiles, -1, nullptr},
    Move{"goalPhotos", 0, Screens::MainScreen, -1, -1, goalPhotos, Screens::RecoverPhotos, -1, nullptr},
    Move{"goalPartitions", 0, Screens::MainScreen, -1, -1, goalPartitions, Screens::RecoverPartitions, -1, nullptr},
    // The modes, each to its drive list and heading.
    Move{"filesFast", 0, Screens::RecoverFiles, -1, -1, filesFast, Screens::DrivesList, 0, kVolume},
    Move{"filesAdvanced", 0, Screens::RecoverFiles, -1, -1, filesAdvanced, Screens::DrivesList, 1, kVolume},
    Move{"photosFast", 0, Screens::RecoverPhotos, -1, -1, photosFast, Screens::DrivesList, 2, kVolume},
    Move{"photosAdvanced", 0, Screens::RecoverPhotos, -1, -1, photosAdvanced, Screens::DrivesList, 3, kBoth},
    Move{"partitionsFast", 0, Screens::RecoverPartitions, -1, -1, partitionsFast, Screens::DrivesList, 4, kDisk},
    Move{"partitionsAdvanced", 0, Screens::RecoverPartitions, -1, -1, partitionsAdvanced, Screens::DrivesList, 5, kVolume},
    Move{"onePhotoVariantsMode", 2, Screens::RecoverPhotos, -1, -1, photosAdvanced, Screens::DrivesList, 3, kBoth},
    // Back from a goal screen to the main screen.
    Move{"filesBack", 0, Screens::RecoverFiles, 1, 0, filesBack, Screens::MainScreen, 1, nullptr},
    Move{"photosBack", 0, Screens::RecoverPhotos, -1, -1, photosBack, Screens::MainScreen, -1, nullptr},
    Move{"partitionsBack", 0, Screens::RecoverPartitions, -1, 1, partitionsBack, Screens::MainScreen, -1, nullptr},
    // Back from the drive list to the goal of the mode; scanMode is forgotten.
    Move{"drivesBackFiles", 0, Screens::DrivesList, 1, -1, drivesBack, Screens::RecoverFiles, -1, nullptr},
    Move{"drivesBackPhotos", 0, Screens::DrivesList, 2, -1, drivesBack, Screens::RecoverPhotos, -1, nullptr},
    Move{"drivesBackPartitions", 0, Screens::DrivesList, 5, -1, drivesBack, Screens::RecoverPartitions, -1, nullptr},
    Move{"drivesBackInAOneGoalVariant", 3, Screens::DrivesList, 4, -1, drivesBack, Screens::RecoverPartitions, -1, nullptr},
    Move{"drivesRefresh", 0, Screens::DrivesList, 3, -1, drivesRefresh, Screens::DrivesList, 3, kBoth},
    // Home, to the variant's start screen; scanMode stays until a mode sets it.
    Move{"homeFromDrives", 0, Screens::DrivesList, 3, -1, drivesHome, Screens::MainScreen, 3, nullptr},
    Move{"homeFromDrivesFiles", 1, Screens::DrivesList, 1, -1, drivesHome, Screens::RecoverFiles, 1, nullptr},
    Move{"homeFromDrivesPhotos", 2, Screens::DrivesList, 2, -1, drivesHome, Screens::RecoverPhotos, 2, nullptr},
    Move{"homeFromDrivesPartitions", 3, Screens::DrivesList, 4, -1, drivesHome, Screens::RecoverPartitions, 4, nullptr},
    Move{"homeFromPTList", 0, Screens::PTList, 4, -1, ptListHome, Screens::MainScreen, 4, nullptr},
    Move{"homeFromPTScanList", 3, Screens::PTScanList, 4, 1, ptScanListHome, Screens::RecoverPartitions, 4, nullptr},
    Move{"homeFromTreeScanMode", 0, Screens::TreeScanMode, 4, 0, treeScanModeHome, Screens::MainScreen, 4, nullptr},
    Move{"homeFromSignatures", 1, Screens::Signatures, 0, -1, signaturesHome, Screens::RecoverFiles, 0, nullptr},
    Move{"homeFromRawSlider", 2, Screens::RawSlider, 3, -1, rawSliderHome, Screens::RecoverPhotos, 3, nullptr},
    // Back through the partition and found-volume lists.
    Move{"ptListBack", 0, Screens::PTList, 4, -1, ptListBack, Screens::DrivesList, 4, kDisk},
    Move{"ptScanListBack", 0, Screens::PTScanList, 4, 1, ptScanListBack, Screens::PTList, 4, nullptr},
    Move{"treeScanModeBackToFound", 0, Screens::TreeScanMode, 4, 1, treeScanModeBack, Screens::PTScanList, 4, nullptr},
    Move{"treeScanModeBackToPartitions", 0, Screens::TreeScanMode, 4, 0, treeScanModeBack, Screens::PTList, 4, nullptr},
    Move{"signaturesBackToDrives", 0, Screens::Signatures, 0, -1, signaturesBack, Screens::DrivesList, 0, nullptr},
    Move{"signaturesBackToTreeScanMode", 0, Screens::Signatures, 4, 0, signaturesBack, Screens::TreeScanMode, 4, nullptr},
    Move{"signaturesBackFromFound", 0, Screens::Signatures, 4, 1, signaturesBack, Screens::TreeScanMode, 4, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Navigation, TheDrivesOfEachModeAndTheCellsDisplayMode)
{
    // The titles are compared in order. Mode 3 shows 12 rows: the 7 disks of mode 4 and the 5
    // volumes of mode 0. It is no plain merge of the two lists, for nvme comes before FLAT in mode
    // 0 and after it in mode 3.
    const std::pair<void (Controller::*)(), std::vector<std::string>> modes[] = {
        {&Controller::recoverFilesFast, {"Mac Data", "STICK", "CARD", "nvme", "FLAT"}},
        {&Controller::recoverPhotosAdvanced,
            {"- mac-disk.img -", "Kestrel SSD 500GB KS500A0001 RVT02B6Q", "Mac Data", "Wren Pocket Drive 1.00",
                "STICK", "- SD32G -", "CARD", "- SD02G -", "FLAT", "- vg-data -", "- Falcon NVMe 1TB 1.2.3", "nvme"}},
        {&Controller::recoverPartitionAndDrivesFast,
            {"- mac-disk.img -", "Kestrel SSD 500GB KS500A0001 RVT02B6Q", "Wren Pocket Drive 1.00", "- SD32G -",
                "- SD02G -", "- vg-data -", "- Falcon NVMe 1TB 1.2.3"}},
        {&Controller::recoverPartitionAndDrivesAdvanced, {"Mac Data", "nvme"}}};
    // Matches modes[] entry by entry: 0 stands for volumes, 1 for disks, 2 for both. An entry
    // added to one array needs its partner in the other.
    const int displayModes[] = {0, 2, 1, 0};
    for (size_t n = 0; n < std::size(modes); ++n) {
        (controller.get()->*modes[n].first)();
        settle();
        SCOPED_TRACE(controller->scanMode);
        EXPECT_EQ(rowTitles(drivesTable()), modes[n].second);
        EXPECT_EQ(controller->displayDrvOrVolOrBoth, displayModes[n]);
        // The rows are the published list's own records.
        DictRef first = drivesTable()->model()->index(0, 0).data(RecordRole).value<DictRef>();
        // Mode 0 publishes its list in volumeDictArray; for the other modes run here
        // driveDictArray is read.
        ArrayRef published = controller->scanMode == 0 ? controller->volumeDictArray() : controller->driveDictArray();
        // Mode 5 is left out of this comparison; its two rows are checked by title only.
        if (controller->scanMode != 5) {
            EXPECT_EQ(first, published->objectAtIndex(0).dict());
        }
    }
    // Four modes ran, each with one loading, so the sheet must have ended exactly four times; a
    // higher count would mean that a mode loaded twice.
    EXPECT_EQ(std::count(controller->calls.begin(), controller->calls.end(), "sheetDidEnd: window loading drives ended"),
        4);
}

TEST_F(Navigation, TheListIsBuiltOffTheMainThreadBehindTheSheet)
{
    window->show();
    QAbstractItemModel* model = drivesTable()->model();
    std::vector<bool> resetOnGuiThread;
    // Connected without a context object, the lambda runs directly in the thread that emits the
    // signal, so the thread it sees is the one that reset the model. A queued connection would
    // hide a reset from the wrong thread.
    QObject::connect(model, &QAbstractItemModel::modelReset,
        [&] { resetOnGuiThread.push_back(QThread::currentThread() == qApp->thread()); });
    ArrayRef before = controller->volumeDictArray();
    window->drivesListScreen()->textFieldHeadingDriveListTab->setText(QString::fromUtf8(kPrevious));

    controller->recoverPhotos();
    // Placed between the goal and the mode: the goal loads nothing here, and the registry has to
    // be held before the mode starts its loading.
    registry.hold();
    controller->recoverPhotosFast();
    // Once this holds, the loading is stopped inside media(). If the GUI thread asked the registry
    // itself, it would never get here, because release() is called further down on that same
    // thread.
    ASSERT_TRUE(pumpUntil([&] { return registry.asked(); })) << "the GUI thread goes on while the list is built";
    WindowLoadingDrives& sheet = *window->windowLoadingDrives();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.windowLoadingDrivesText->text(), QStringLiteral("Loading Drives. Please wait ..."));
    EXPECT_TRUE(sheet.progressIndicatorLoadingDrives->isAnimating());
    // During the loading the table and the published array differ on purpose: the table is already
    // empty, while volumeDictArray is still the old list until a finished one replaces it.
    EXPECT_EQ(model->rowCount(), 0) << "no rows while the list is rebuilt";
    EXPECT_EQ(controller->volumeDictArray(), before);
    // The move to the drive list belongs to the end of the loading, so the goal screen stays
    // behind the sheet until then.
    EXPECT_EQ(window->currentScreen(), Screens::RecoverPhotos);
    EXPECT_TRUE(controller->drivesLoading());

    // Must come before settle(), since the loading cannot end while the registry is held.
    registry.release();
    settle();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(sheet.progressIndicatorLoadingDrives->isAnimating());
    EXPECT_NE(controller->volumeDictArray(), before) << "a new list, swapped in whole";
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(window->currentScreen(), Screens::DrivesList);
    EXPECT_EQ(heading().toStdString(), kVolume);
    // Guards the next check: with no reset recorded at all, a count of zero wrong threads would
    // pass and prove nothing.
    EXPECT_FALSE(resetOnGuiThread.empty());
    EXPECT_EQ(std::count(resetOnGuiThread.begin(), resetOnGuiThread.end(), false), 0);
}

TEST_F(Navigation, AMachineWithoutDrivesKeepsTheHeading)
{
    FakeSystemTree empty;
    LinuxMediaRegistry none(empty.root());
    LinuxMountTable noMounts(empty.root());
    auto env = environment();
    env.mediaRegistry = &none;
    env.mountTable = &noMounts;
    remakeController(env);
    window->drivesListScreen()->textFieldHeadingDriveListTab->setText(QString::fromUtf8(kPrevious));
    controller->recoverFilesFast();
    settle();
    // With nothing to list, neither the display mode nor the heading is set, yet the screen still
    // changes to the empty drive list.
    EXPECT_EQ(controller->displayDrvOrVolOrBoth, -1);
    EXPECT_EQ(heading().toStdString(), kPrevious);
    EXPECT_EQ(window->currentScreen(), Screens::DrivesList);
    EXPECT_EQ(drivesTable()->model()->rowCount(), 0);
}

TEST_F(Navigation, AResumedSearchPassesThroughTheGoalAndModeButtons)
{
    // With this flag set, a goal button carries a resumed search on instead of starting afresh, so
    // the scan mode set below has to survive the call.
    autoStartAfterRawCrash = true;
    controller->scanMode = 3;
    controller->treeScanMode = 1;
    window->drivesListScreen()->textFieldHeadingDriveListTab->setText(QString::fromUtf8(kPrevious));
    controller->recoverPhotos();
    settle();
    EXPECT_EQ(window->currentScreen(), Screens::MainScreen) << "no goal screen is shown";
    EXPECT_EQ(controller->scanMode, 3);
    // Without the resume flag a goal button puts treeScanMode back to -1, as the test of the add
    // and remove buttons shows; here the 1 must stay.
    EXPECT_EQ(controller->treeScanMode, 1);
    EXPECT_TRUE(controller->calls.empty()) << "no loading sheet";
    EXPECT_EQ(drivesTable()->model()->rowCount(), 0) << "the drive table stays without rows";
    EXPECT_TRUE(controller->zeroTableViewDrivesList);
    const InterfacePictures& p = controller->pictures;
    EXPECT_EQ(window->recoverPhotosScreen()->imageViewRecoverPhotosImposed->picture().cacheKey(),
        p.recover_Photos_hover.cacheKey());
    // The hidden add button, like the picture above, shows that the photo goal did its work
    // although its screen was never shown.
    EXPECT_TRUE(window->signaturesScreen()->buttonSigAddFileType->isHidden());

    // The goal of another mode runs no mode.
    controller->scanMode = 4;
    // Mode 4 belongs to the partition goal, so recoverFiles() starts no loading, and the one seen
    // after recoverPartitionAndDrives() can only come from that call.
    controller->recoverFiles();
    EXPECT_FALSE(controller->drivesLoading());
    controller->recoverPartitionAndDrives();
    EXPECT_TRUE(controller->drivesLoading());
    settle();
    EXPECT_FALSE(window->signaturesScreen()->buttonSigAddFileType->isHidden());
    EXPECT_TRUE(window->signaturesScreen()->buttonRemoveFileType->isEnabled());
}

TEST_F(Navigation, GoalAndModeButtonsSetTheAddAndRemoveButtons)
{
    SignaturesScreen& s = *window->signaturesScreen();
    // isHidden() tells whether the button itself was hidden. isVisible() would also be false
    // whenever its window or screen is not on display, which says nothing about the button.
    auto shown = [&] {
        return !s.buttonSigAddFileType->isHidden() && s.buttonSigAddFileType->isEnabled()
            && !s.buttonRemoveFileType->isHidden() && s.buttonRemoveFileType->isEnabled();
    };
    controller->treeScanMode = 0;
    controller->recoverPartitionAndDrives();
    EXPECT_TRUE(shown());
    EXPECT_EQ(controller->treeScanMode, -1);
    controller->recoverPhotos();
    EXPECT_FALSE(shown());
    // A false shown() may come from just one of its four conditions; this one demands that the add
    // button is both hidden and disabled.
    EXPECT_TRUE(s.buttonSigAddFileType->isHidden() && !s.buttonSigAddFileType->isEnabled());
    controller->recoverPartitionAndDrivesAdvanced();
    settle();
    EXPECT_TRUE(shown());
    controller->recoverFilesAdvanced();
    settle();
    EXPECT_FALSE(shown());
}

TEST_F(Navigation, NextFollowsTheSelectionAndDoesNothingWithout)
{
    controller->recoverFilesFast();
    settle();
    QAbstractButton* next = window->drivesListScreen()->nextButtonInDrivesList;
    EXPECT_FALSE(next->isEnabled());
    // Calls the handler directly, since a click on the disabled button would never reach it; this
    // way the handler's own check for an empty selection is tested.
    controller->nextButtonInDrivesListTabClicked();
    EXPECT_EQ(controller->selectedDrvOrVolDict, nullptr) << "nothing chosen, nothing taken";
    select(drivesTable(), 1);
    EXPECT_TRUE(next->isEnabled());
    next->click();
    // A row number is also the index in the published array: row 1 is the second volume, STICK in
    // this mode.
    EXPECT_EQ(controller->selectedDrvOrVolDict, controller->volumeDictArray()->objectAtIndex(1).dict());
    drivesTable()->clearSelection();
    EXPECT_FALSE(next->isEnabled());

    // The partition list: a row, or the lost-volume search box.
    PTListScreen& pt = *window->ptListScreen();
    controller->partitionListDictArray->addObject(Dict::make({{"Volume Name", "Macintosh HD"}}));
    controller->partitionListDictArray->addObject(Dict::make({{"Volume Name", "Untitled"}}));
    // Adding to the arrays does not by itself show anything here; this call turns the records into
    // table rows.
    controller->fillCellArrayPTList();
    EXPECT_EQ(rowTitles(pt.tableViewPTList), (std::vector<std::string>{"Macintosh HD", "Untitled"}));
    select(pt.tableViewPTList, 0);
    EXPECT_TRUE(pt.buttonPTListNext->isEnabled());
    pt.tableViewPTList->clearSelection();
    EXPECT_FALSE(pt.buttonPTListNext->isEnabled());
    pt.buttonPTListCheckBoxScanForVolumes->setChecked(true);
    // A row is selected first so that clearing it is a real change of selection. That makes the
    // controller decide about Next once more, now with the box ticked.
    select(pt.tableViewPTList, 1);
    pt.tableViewPTList->clearSelection();
    EXPECT_TRUE(pt.buttonPTListNext->isEnabled()) << "the search needs no row";

    PTScanListScreen& found = *window->ptScanListScreen();
    controller->partitionScanListDictArray->addObject(Dict::make({{"Volume Name", "Lost"}}));
    // The same call fills the table of found volumes as well, from partitionScanListDictArray.
    controller->fillCellArrayPTList();
    select(found.tableViewScanPTList, 0);
    EXPECT_TRUE(found.buttonPTScanListNext->isEnabled());
    found.tableViewScanPTList->clearSelection();
    EXPECT_FALSE(found.buttonPTScanListNext->isEnabled());
}

TEST_F(Navigation, EnteringAScreenDisablesItsNextAndOnlyTheTreeTracksTheMouse)
{
    for (const char* screen : Screens::All) {
        SCOPED_TRACE(screen);
        // Leaves for the progress screen before each entry, so that the screen under test is
        // entered from elsewhere and the tree's mouse tracking must be switched off again
        // afterwards.
        window->showScreen(Screens::Progress);
        QAbstractButton* next = nextOf(*window, screen);
        if (next)
            next->setEnabled(true);
        window->showScreen(screen);
        if (next) {
            EXPECT_FALSE(next->isEnabled());
        }
        EXPECT_EQ(window->hasMouseTracking(), std::string(screen) == Screens::Tree);
    }
}

TEST_F(Navigation, HoverPicturesOfTheGoalScreens)
{
    // The buttons' own calls go to the recorder; the pictures are the controller's own work.
    const InterfacePictures& p = controller->pictures;
    RecoverPartitionsScreen& s = *window->recoverPartitionsScreen();
    // Plays one hover: the button is marked as entered, then the change and the reset run in that
    // order. The caller must send mouseExited() to the last button first, or two would count as
    // hovered.
    auto enter = [&](HoverButton* button) {
        button->mouseEntered();
        // The qualified name bypasses virtual dispatch, so the controller's own version runs
        // instead of the recorder's.
        controller->Controller::changeRecoverPartitionsTabImages();
        // Runs while the button is still entered: that button keeps its hover picture, and the
        // others go back to normal.
        controller->Controller::resetRecoverPartitionsTabImages();
    };
    enter(s.buttonRecoverPartitionAndDrivesFast);
    // Copies of a pixmap that share their data have the same cacheKey(), so equal keys show that
    // it is the very picture of the set, without comparing pixels.
    EXPECT_EQ(s.imageViewRecoverPartitions->picture().cacheKey(), p.wizard2.cacheKey());
    EXPECT_EQ(s.imageViewRecoverPartitionsImposed->picture().cacheKey(), p.partition_Recovery_hover.cacheKey());
    EXPECT_EQ(s.buttonRecoverPartitionAndDrivesFast->icon().cacheKey(), p.pr_Hover.cacheKey());

    s.buttonRecoverPartitionAndDrivesFast->mouseExited();
    enter(s.buttonRecoverPartitionAndDrivesAdvanced);
    EXPECT_EQ(s.imageViewRecoverPartitionsImposed->picture().cacheKey(),
        p.formatted_Reformatted_Recovery_hover.cacheKey());
    EXPECT_EQ(s.buttonRecoverPartitionAndDrivesFast->icon().cacheKey(), p.pr_Normal.cacheKey())
        << "the button left behind gets its normal picture back";

    // The home button of a goal screen explains the goal; its picture stays until reset.
    s.buttonRecoverPartitionAndDrivesAdvanced->mouseExited();
    enter(s.buttonBackToMainScreenFromPartitionAndDrivesRecoveryTab);
    EXPECT_EQ(s.imageViewRecoverPartitionsImposed->picture().cacheKey(), p.recover_Partition_Drives_hover.cacheKey());
    EXPECT_EQ(s.buttonRecoverPartitionAndDrivesAdvanced->icon().cacheKey(), p.frr_Normal.cacheKey());

    MainScreen& main = *window->mainScreen();
    main.buttonRecoverPhotos->mouseEntered();
    controller->Controller::changeMainScreenImages();
    controller->Controller::resetMainScreenImages();
    EXPECT_EQ(main.imageViewMainScreen->picture().cacheKey(), p.wizard2.cacheKey());
    EXPECT_EQ(main.imageViewMainScreenImposed->picture().cacheKey(), p.recover_Photos_hover.cacheKey());
    EXPECT_EQ(main.buttonRecoverFiles->icon().cacheKey(), p.rf_Normal.cacheKey());

    // Every button back to normal, and every go-home button.
    main.buttonRecoverPhotos->mouseExited();
    s.buttonBackToMainScreenFromPartitionAndDrivesRecoveryTab->mouseExited();
    // Put on by hand, so that resetAllImages() has a hover picture to take away; otherwise the
    // last check could pass without any work done.
    window->drivesListScreen()->buttonGoToHomeFromDrivesListTab->setIcon(p.home2_Hover);
    controller->resetAllImages();
    EXPECT_EQ(main.buttonRecoverPhotos->icon().cacheKey(), p.rp_Normal.cacheKey());
    EXPECT_EQ(s.buttonBackToMainScreenFromPartitionAndDrivesRecoveryTab->icon().cacheKey(), p.home_Normal.cacheKey());
    EXPECT_EQ(window->drivesListScreen()->buttonGoToHomeFromDrivesListTab->icon().cacheKey(), p.home2_Normal.cacheKey());
}

TEST_F(Navigation, GoingHomeFromTheTreeAsksFirst)
{
    window->show();
    window->showScreen(Screens::Tree);
    // Makes the window 200 pixels taller, so that the return to initialWindowSize can be told from
    // a size that never changed.
    window->resize(window->width(), window->height() + 200);
    window->previewWindow()->show();
    QAbstractButton* home = window->treeScreen()->buttonGoToHomeFromTreeTab;

    // The number is the index of the button to answer with, 0 for Cancel and 1 for OK. It has to
    // be set before the click that raises the alert.
    alerts.script({0}); // "Cancel"
    home->click();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Important Tip");
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Cancel", "OK"}));
    EXPECT_EQ(window->currentScreen(), Screens::Tree);

    alerts.script({1}); // "OK"
    home->click();
    EXPECT_EQ(window->currentScreen(), Screens::MainScreen);
    // Counted over both clicks, so exactly one also proves that Cancel did not close the preview.
    EXPECT_EQ(std::count(controller->calls.begin(), controller->calls.end(), "previewClose:"), 1);
    EXPECT_EQ(window->size(), controller->initialWindowSize);
    EXPECT_TRUE(controller->zeroTableViewDrivesList);
    EXPECT_EQ(controller->isPTListOrPTScanListChosen, -1);

    // The other go-home buttons do not ask.
    window->showScreen(Screens::Signatures);
    window->signaturesScreen()->buttonGoToHomeFromSignaturesTab->click();
    // Still the two alerts from the tree screen, one for each click there; a question on the
    // signatures screen would make it three.
    EXPECT_EQ(alerts.shown.size(), 2u);
}

TEST_F(Navigation, AFailedTreeScanGoesBackToItsList)
{
    const std::pair<int, const char*> cases[] = {{-1, Screens::DrivesList}, {0, Screens::PTList}, {1, Screens::PTScanList}};
    for (auto [chosenFrom, screen] : cases) {
        SCOPED_TRACE(screen);
        window->showScreen(Screens::Progress);
        window->ptListScreen()->buttonPTListCheckBoxScanForVolumes->setChecked(true);
        controller->isPTListOrPTScanListChosen = chosenFrom;
        // Both flags are set again on every pass, because the call under test clears them and a
        // later pass would otherwise check nothing.
        scanIsRunning = true;
        autoStartAfterRawCrash = true;
        controller->destroyVolumeAndBackToPartList();
        EXPECT_EQ(window->currentScreen(), screen);
        EXPECT_FALSE(scanIsRunning) << "the Quit command quits at once";
        EXPECT_FALSE(autoStartAfterRawCrash);
        // The search box is checked only where the way leads back to the partition list, the
        // screen it belongs to.
        if (chosenFrom == 0) {
            EXPECT_FALSE(window->ptListScreen()->buttonPTListCheckBoxScanForVolumes->isChecked());
        }
    }
}

TEST_F(Navigation, TheEndOfTheSearchShowsTheFoundVolumesCompleted)
{
    window->show();
    // Stands for the scanned disk. The found record below lacks these three values, and the end of
    // the search has to fill them in from here.
    controller->selectedDrvOrVolDict = Dict::make({{"Preferred Block Size", Value::unsignedInteger(512)},
        {"IOBundleResourceFile", "Internal.svg"}, {"bundle path", "nil"}});
    DictRef found = Dict::make({{"Volume Name", "Lost"}, {"Volume Start", Value::unsignedInteger(409640)},
        {"Volume Size In Sectors", Value::unsignedInteger(409600)}, {"Volume Validity", Value::integer(95)}});
    controller->partitionScanListDictArray->addObject(found);
    AlertWindowForAbort& abort = *window->alertWindowForAbort();
    abort.show();
    // Enabled beforehand, so that the later check shows that arriving on the list disabled it.
    window->ptScanListScreen()->buttonPTScanListNext->setEnabled(true);

    controller->updateVolumeScanProgress(Dict::make({{"Scan Complete", Value::boolean(true)}}));
    EXPECT_FALSE(abort.isVisible()) << "the stop question has no more meaning";
    EXPECT_EQ(window->currentScreen(), Screens::PTScanList);
    EXPECT_EQ(window->ptScanListScreen()->textFieldNumFoundVolumes->text(), QStringLiteral("1"));
    EXPECT_FALSE(window->ptScanListScreen()->buttonPTScanListNext->isEnabled());
    EXPECT_EQ(found->int64ForKey("Preferred Block Size"), 512);
    // The record itself is completed, not a copy: 409600 sectors times the 512 bytes taken from
    // the disk give a Size of 209715200 bytes.
    EXPECT_EQ(found->uint64ForKey("Size"), 409600u * 512u);
    EXPECT_EQ(found->stringForKey("bundle path"), "nil");
    EXPECT_EQ(found->stringForKey("IOBundleResourceFile"), "Internal.svg");
    EXPECT_EQ(rowTitles(window->ptScanListScreen()->tableViewScanPTList), std::vector<std::string>{"Lost"});
}

TEST_F(Navigation, EachVolumeFoundJoinsTheLiveTable)
{
    QTableView* live = window->ptScanProgressScreen()->tableViewScanForVolumes;
    for (int n = 1; n <= 3; ++n) {
        // The record goes into the array before the progress call, because the message carries
        // only a flag and the row has to come from this array. Row index 2 is then the third
        // volume, at sector 3000.
        controller->volumeScanFoundArray->addObject(
            Dict::make({{"Found Column", "Volume Found @ Sector: " + std::to_string(n * 1000)},
                {"Validity Column", Array::make({"Valid"})}}));
        controller->updateVolumeScanProgress(Dict::make({{"Volumes Found", Value::boolean(true)}}));
        EXPECT_EQ(live->model()->rowCount(), n);
    }
    EXPECT_EQ(live->model()->index(2, 0).data().toString(), QStringLiteral("Volume Found @ Sector: 3000"));
    EXPECT_EQ(live->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Validity"));
}

TEST_F(Navigation, OtherSheetsEndingIsNotTheDriveList)
{
    // Set to true beforehand, so that an end of some other sheet that touched the drive-list state
    // would show.
    controller->zeroTableViewDrivesList = true;
    controller->sheetDidEnd(window->windowPreparingTree(), 0, "something else");
    EXPECT_TRUE(controller->zeroTableViewDrivesList);
}

// Through the real widgets, as a user clicks.
TEST_F(Navigation, ClickingThroughGoalModeDrivesListBackAndHome)
{
    window->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    window->show();
    // Real mouse events need a window that is on the screen, so the test stops here if it never
    // gets there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };

    click(window->mainScreen()->buttonRecoverFiles);
    EXPECT_EQ(window->currentScreen(), Screens::RecoverFiles);
    click(window->recoverFilesScreen()->buttonRecoverFilesFast);
    settle();
    ASSERT_EQ(window->currentScreen(), Screens::DrivesList);
    EXPECT_EQ(controller->scanMode, 0);
    ASSERT_EQ(drivesTable()->model()->rowCount(), 5);

    QRect secondRow = drivesTable()->visualRect(drivesTable()->model()->index(1, 0));
    // Sent to the viewport, because visualRect() gives viewport coordinates; on the table itself
    // the header would shift the point.
    QTest::mouseClick(drivesTable()->viewport(), Qt::LeftButton, {}, secondRow.center());
    EXPECT_TRUE(window->drivesListScreen()->nextButtonInDrivesList->isEnabled());
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "screen-drives-list-volumes.png")));

    click(window->drivesListScreen()->backButtonInDrivesList);
    EXPECT_EQ(window->currentScreen(), Screens::RecoverFiles);
    // Back from the drive list forgets the mode, so the next one has to be chosen anew.
    EXPECT_EQ(controller->scanMode, -1);
    click(window->recoverFilesScreen()->buttonBackToMainScreenFromFileRecoveryTab);
    EXPECT_EQ(window->currentScreen(), Screens::MainScreen);

    // Again to the drive list, and home from there.
    click(window->mainScreen()->buttonRecoverPhotos);
    click(window->recoverPhotosScreen()->buttonRecoverPhotosAdvanced);
    settle();
    ASSERT_EQ(window->currentScreen(), Screens::DrivesList);
    EXPECT_EQ(heading().toStdString(), kBoth);
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "screen-drives-list-disks-and-volumes.png")));
    click(window->drivesListScreen()->buttonGoToHomeFromDrivesListTab);
    EXPECT_EQ(window->currentScreen(), Screens::MainScreen);
    // Going home also empties the drive table, so no old rows wait there for the next visit.
    EXPECT_EQ(drivesTable()->model()->rowCount(), 0);
    EXPECT_EQ(window->mainScreen()->imageViewMainScreen->picture().cacheKey(), controller->pictures.wizard.cacheKey());
}

// Pictures of the lists with rows, for review.
TEST_F(Navigation, ListsWithRows)
{
    window->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    controller->recoverPartitionAndDrivesFast();
    settle();
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "screen-drives-list-disks.png")));

    DictRef disk = controller->driveDictArray()->objectAtIndex(1).dict();
    // Has to be set before the search is reported complete: the found records below carry no block
    // size, and that step completes them from the selected disk.
    controller->selectedDrvOrVolDict = disk;
    uint64_t start = 40;
    for (const char* name : {"Macintosh HD", "Untitled"}) {
        controller->partitionListDictArray->addObject(Dict::make({{"Volume Name", name},
            {"Volume Start", Value::unsignedInteger(start)}, {"Volume Size In Sectors", Value::unsignedInteger(409600)},
            {"Volume Scan Type", Value::integer(0)}, {"Content", "Apple_HFS"}, {"Path", "/dev/sda"},
            {"Preferred Block Size", Value::integer(512)}, {"Size", Value::unsignedInteger(409600ull * 512)},
            {"bundle path", "nil"}}));
        // The first volume covers sectors 40 to 409639, and the second starts at 409680, which
        // leaves a gap of 40 sectors.
        start += 409640;
    }
    const std::pair<const char*, int64_t> found[] = {{"Macintosh HD", 100}, {"Untitled", 64}, {"Old Photos", 35}};
    start = 40;
    for (auto [name, validity] : found) {
        // Scan type 1 and a validity mark these as found by the search; the partitions above have
        // type 0 and no validity.
        controller->partitionScanListDictArray->addObject(Dict::make({{"Volume Name", name},
            {"Volume Start", Value::unsignedInteger(start)}, {"Volume Size In Sectors", Value::unsignedInteger(409600)},
            {"Volume Scan Type", Value::integer(1)}, {"Volume Validity", Value::integer(validity)},
            {"Content", "Apple_HFS"}}));
        // The live table of the progress screen has its own array of ready-made texts, such as
        // "64%", beside the records of the final list.
        controller->volumeScanFoundArray->addObject(
            Dict::make({{"Found Column", "Volume Found @ Sector: " + std::to_string(start)},
                {"Validity Column", Array::make({std::to_string(validity) + "%"})}}));
        start += 819200;
    }
    controller->fillCellArrayPTList();
    window->showScreen(Screens::PTList);
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "screen-pt-list-partitions.png")));
    window->showScreen(Screens::PTScanProg);
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "screen-pt-scan-prog-rows.png")));
    controller->updateVolumeScanProgress(Dict::make({{"Scan Complete", Value::boolean(true)}}));
    // Selected only after the search has ended, since arriving on the list disables Next; the kept
    // picture then shows a chosen row with Next enabled.
    select(window->ptScanListScreen()->tableViewScanPTList, 0);
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "screen-pt-scan-list-found.png")));
}
