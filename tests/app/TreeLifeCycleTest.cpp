// The tree screen's life through the real widgets: a scan of a builder volume shown with its
// totals, the four arrangements, the find, the abort sheet, and going back, which frees the
// tree.
#include "AppGlobals.h"
#include "AppTest.h"
#include "CancelScanning.h"
#include "DMedia.h"
#include "FakeSleepInhibitors.h"
#include "FakeSystemTree.h"
#include "HfsImageBuilder.h"
#include "InMemoryDevice.h"
#include "LinuxMediaRegistry.h"
#include "LinuxMountTable.h"
#include "NewDirStore.h"
#include "NewDirViewStore.h"
#include "ProgressScreen.h"
#include "RawSearch.h"
#include "SampleMachine.h"
#include "ScanThreads.h"
#include "ScanTreeNodes.h"
#include "ScreenIdentifiers.h"
#include "Screenshots.h"
#include "ShownTree.h"
#include "SizeText.h"
#include "StartThread.h"
#include "TreeArrangements.h"
#include "TreeFind.h"
#include "TreeOutlineModel.h"
#include "Volume.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The raw part of the scan: two deleted photos carved into "JPG Files"; with holdUntilStopped
// it goes on until the scan is stopped.
class CarvedPhotos : public RawSearch {
public:
    // With the default false the search adds its photos at once; with true it first waits for the
    // volume's stop flag, which gives a test time to press the stop button.
    explicit CarvedPhotos(bool holdUntilStopped = false) : hold_(holdUntilStopped) {}
    // Atomic because the scan's worker sets it while the test's thread polls it. Once true, the
    // scan is inside the raw search, so a stop requested then meets a search that is under way.
    std::atomic<bool> searching{false};

    void signatureSearchVolPhotoAndFileRecoveryMethodStartAt(Volume& v, uint64_t) override
    {
        searching = true;
        // A stop ends only the waiting, not the method: the photos are still added afterwards.
        // That is why a stopped scan shows the same four top rows as a finished one.
        while (hold_ && !v.stopTreeThread)
            std::this_thread::sleep_for(1ms);
        // The post-increment gives each node its own ID. If maxFileID were 20, the folder would
        // get 20, the two files 21 and 22, and 23 would be left for the next node.
        NewDir* folder = ScanTreeNodes::newFolder(v, v.maxFileID++, v.dirRoot->fileID, u"JPG Files");
        folder->pndirPointer = v.dirRoot;
        NewDirStore::addChild(folder, v.dirRoot);
        for (auto [name, size] : {std::pair{u"file1.jpg", 5000u}, std::pair{u"file2.jpg", 7000u}}) {
            // The braces zero the fields that are not set below. Nothing here deletes the node:
            // once it is added to the folder it belongs to the tree and goes when the tree is
            // freed.
            auto* file = new NewDir{};
            file->fileType = kNewDirFile;
            file->fileID = v.maxFileID++;
            file->parentID = folder->fileID;
            // This mark is what keeps the two photos, and the folder above them, in the
            // deleted-only view while the builder volume's own files drop out.
            file->deleted = 1;
            file->fileSize = size;
            file->pndirPointer = folder;
            NewDirStore::setFileName(std::u16string_view(name), file);
            NewDirStore::addChild(file, folder);
            // Carries the file's size and count up from the folder, so fileSize has to be set
            // before. The builder files make 10010 bytes and these add 5000 and 7000, which gives
            // the 22010 in 7 files that the tests expect at the root.
            ScanTreeNodes::addToTotalsFrom(folder, file);
        }
    }
    // The other searches are left empty. A scan that took one of these ways would add no photos,
    // and the expected rows and totals would no longer match.
    void populateBTreeSigArray(Volume&) override {}
    void signatureSearchDiskPhotoMethodStartAt(Volume&, uint64_t) override {}
    void signatureSearchDiskStartAt(Volume&, uint64_t) override {}
    void signatureSearchOnFreeSpaceOnlyStartAt(Volume&, uint64_t) override {}
    void signatureSearchStartAt(Volume&, uint64_t) override {}
    void signatureSearchOnFreeSpaceOnFATVolumeStartAt(Volume&, uint64_t) override {}
    void signatureSearchFATStartAt(Volume&, uint64_t) override {}

private:
    bool hold_;
};

std::vector<uint8_t> bytes(size_t n, uint8_t value)
{
    return std::vector<uint8_t>(n, value);
}

// The sample machine, with its HFS+ volume sda1 holding a builder volume:
//   Docs/ report.txt 3000, photo.JPG 5000; Photos/ a.jpg 1200, b.jpg 800; README 10
class TreeScreenLife : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        SampleMachine::build(machine);
        SampleMachine::serveVolumes(device);
        HfsImageBuilder b;
        b.setVolumeName("Builder");
        auto docs = b.addFolder(HfsImageBuilder::root, "Docs");
        b.addFile(docs, "report.txt", bytes(3000, 1));
        b.addFile(docs, "photo.JPG", bytes(5000, 2));
        auto photos = b.addFolder(HfsImageBuilder::root, "Photos");
        b.addFile(photos, "a.jpg", bytes(1200, 3));
        b.addFile(photos, "b.jpg", bytes(800, 4));
        b.addFile(HfsImageBuilder::root, "README", bytes(10, 5));
        std::vector<uint8_t> image;
        b.build(image);
        // The size has to be read before the image is moved into the device on the next line. The
        // count later goes into the scan record as the volume's size in sectors of 512 bytes.
        sectors = image.size() / 512;
        device.add("/dev/sda1", std::move(image));
        auto env = environment();
        // The environment gets plain pointers to members of this fixture, so these must live as
        // long as the controller uses them.
        env.mediaRegistry = &registry;
        env.mountTable = &mounts;
        remakeController(env);
        // A named font keeps the pictures taken by keepArrangement from following the desktop's
        // default font.
        window->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Loading the drives goes on while events are handled; waiting for its end lets each test
        // begin with a settled controller.
        ASSERT_TRUE(pumpUntil([&] { return !controller->drivesLoading(); }));
    }
    void TearDown() override
    {
        RawSearch::install(nullptr);
        AppTest::TearDown();
        // The stop button test leaves this global true. Tests in one process share it, so a later
        // scan would otherwise begin with the cancel flag already set.
        bCancelScanning = false;
    }

    // The normal tree scan of sda1 as a partition picked from the list (chosenFrom 0) or as
    // a volume of the drive list (-1), run on a worker as the program runs it.
    void startScan(int chosenFrom, std::shared_ptr<CarvedPhotos> search)
    {
        DictRef record = Dict::make({{"Path", "/dev/sda1"}, {"Preferred Block Size", Value::integer(512)},
            {"Volume Name", "Builder"}, {"Volume Size In Sectors", Value::unsignedInteger(sectors)},
            {"Volume Start", Value::unsignedInteger(0)}, {"Volume Scan Type", Value::integer(0)},
            {"Content", "Apple_HFS"}});
        auto volume = std::make_shared<Volume>();
        volume->initWithDictionary(record);
        controller->selectedVolume = volume;
        controller->isPTListOrPTScanListChosen = chosenFrom;
        controller->treeScanMode = 0;
        controller->scanMode = 0;
        // Set before the worker starts, so that a test waiting for the flag to fall cannot take
        // the time before the start for the end of the scan.
        scanIsRunning = true;
        window->showScreen(Screens::Progress);
        auto signatures = Array::make();
        signatures->addObject("JPG");
        // The options are read by position: a name, a number, then the list of signatures, so
        // their order matters.
        ArrayRef options = Array::make();
        options->addObject("Normal Scan");
        options->addObject(Value::integer(1));
        options->addObject(signatures);
        // The lambda copies the shared pointers, so the Volume and the search live until the
        // worker is done, even if the controller has let go of them by then. The worker never
        // touches the fixture itself.
        StartThread([volume, search, options] {
            ScanThreads threads(*volume, search);
            threads.setPausePoll(1ms);
            threads.startMakingTree(options);
        });
    }
    void scan(int chosenFrom)
    {
        startScan(chosenFrom, std::make_shared<CarvedPhotos>());
        // Waits for both the flag and the screen, since the end of the scan and the showing of its
        // tree are separate steps. The limit is raised because a whole scan has to fit into it. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(pumpUntil([&] { return !scanIsRunning && window->currentScreen() == Screens::Tree; }, 60000));
    }

    TreeScreen& tree() const { return *window->treeScreen(); }
    QTreeView& outline() const { return *tree().outlineViewData; }
    TreeOutlineModel& model() const { return controller->outlineModel(); }
    std::string title(QAbstractButton* button) const { return button->text().toStdString(); }
    // The names of the rows below the top row, or below the named one of them.
    std::vector<std::string> rows(const std::string& below = {}) const
    {
        // The model has a single top row, the root of the tree, and the rows of interest lie below
        // it. A name that is not found leaves the parent there, so the top list is returned
        // instead of an empty one.
        QModelIndex parent = model().index(0, 0);
        if (!below.empty())
            for (int r = 0; r < model().rowCount(parent); ++r)
                if (TreeOutlineModel::itemOf(model().index(r, 0, parent))->fileName().toStdString() == below)
                    parent = model().index(r, 0, parent);
        std::vector<std::string> names;
        for (int r = 0; r < model().rowCount(parent); ++r)
            names.push_back(TreeOutlineModel::itemOf(model().index(r, 0, parent))->fileName().toStdString());
        return names;
    }
    // A click on an arrangement button: the outline lets go of the tree at once, and takes the
    // rearranged tree once the worker has ended.
    void click(QAbstractButton* button)
    {
        // No events are pumped between the click and the next two checks, so they see the state
        // while the rearranging is still pending: the placeholder is shown and the toggle is
        // disabled, which keeps a second change from starting on the same tree.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_TRUE(model().showsPlaceholder());
        EXPECT_FALSE(tree().buttonTreeFileTypesToggle->isEnabled());
        ASSERT_TRUE(pumpUntil([&] { return !controller->treeWorkRunning(); }));
        EXPECT_FALSE(window->windowPreparingTree()->isVisible());
        EXPECT_TRUE(tree().buttonTreeFileTypesToggle->isEnabled());
        EXPECT_TRUE(tree().buttonTreeShowDeleted->isEnabled());
        EXPECT_FALSE(model().showsPlaceholder());
    }
    void keepArrangement(const std::string& name)
    {
        QModelIndex top = model().index(0, 0);
        // Unfolds the folders just below the top row, so that the picture shows their files too;
        // the pending layout work is then handled before the picture is taken.
        for (int r = 0; r < model().rowCount(top); ++r)
            outline().expand(model().index(r, 0, top));
        QCoreApplication::processEvents();
        EXPECT_TRUE(hasDrawing(keepPicture(*window, "screen-tree-" + name + ".png")));
    }
    void clickBack(int answer)
    {
        // The answer has to be scripted before the click, because the question is asked while the
        // click is being handled. 0 is "Cancel" and 1 is "OK".
        alerts.script({answer});
        QTest::mouseClick(tree().buttonTreeBackToPartitions, Qt::LeftButton, {},
            tree().buttonTreeBackToPartitions->rect().center());
    }
    void find(const char* text)
    {
        tree().findField->setText(QString::fromUtf8(text));
        // Return starts the find, which goes on after the key press is handled; the matches and
        // their count may be read only once it has ended.
        QTest::keyClick(tree().findField, Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return !controller->treeFind().running(); }));
    }

    FakeSystemTree machine;
    InMemoryDevice device;
    LinuxMediaRegistry registry{machine.root()};
    LinuxMountTable mounts{machine.root()};
    FakeSleepInhibitors inhibitors;
    uint64_t sectors = 0;
};

} // namespace

TEST_F(TreeScreenLife, AScanShowsItsTreeAndTotalsAndEachButtonChangesTheView)
{
    scan(0);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Standard scan completed");
    NewDir* root = controller->selectedVolume->dirRoot;
    ASSERT_NE(root, nullptr);
    // 3000 + 5000 + 1200 + 800 + 10 from the builder volume, plus 5000 + 7000 carved.
    EXPECT_EQ(root->fileSize, 22010u);
    EXPECT_EQ(tree().textFieldTotalData->text().toStdString(), SizeText::inTables(22010) + " in 7 Files");
    EXPECT_EQ(tree().textFieldMarkedData->text(), QStringLiteral("0 KB in 0 Files"));
    EXPECT_TRUE(outline().isExpanded(model().indexOf(root->viewHelper)));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Docs", "Photos", "README", "JPG Files"}));
    QPushButton* types = tree().buttonTreeFileTypesToggle;
    QPushButton* deleted = tree().buttonTreeShowDeleted;
    // Each button names the view that a click would bring, not the one now shown. The texts are
    // compared exactly, including the two spaces in "Show  All" and "Data  View".
    EXPECT_EQ(title(types), "File Types View");
    EXPECT_EQ(title(deleted), "Show Deleted");
    // Copies of an icon share their cache key, so equal keys show that the button carries this
    // very picture without comparing pixels.
    EXPECT_EQ(types->icon().cacheKey(), controller->pictures.file_Types_View.cacheKey());
    EXPECT_FALSE(tree().saveButton->isEnabled());
    EXPECT_TRUE(tree().saveScanButton->isEnabled());
    keepArrangement("data-all");

    click(deleted);
    EXPECT_EQ(title(deleted), "Show  All");
    EXPECT_EQ(deleted->icon().cacheKey(), controller->pictures.folder_Select.cacheKey());
    EXPECT_EQ(title(types), "File Types View");
    // Only the carved photos are marked deleted, so Docs, Photos and README vanish and the total
    // falls to 5000 + 7000 = 12000 in 2 files.
    EXPECT_EQ(rows(), std::vector<std::string>{"JPG Files"});
    EXPECT_EQ(rows("JPG Files"), (std::vector<std::string>{"file1.jpg", "file2.jpg"}));
    EXPECT_EQ(tree().textFieldTotalData->text().toStdString(), SizeText::inTables(12000) + " in 2 Files");
    keepArrangement("data-deleted");

    click(types);
    EXPECT_EQ(title(types), "Data  View");
    EXPECT_EQ(types->icon().cacheKey(), controller->pictures.data_View.cacheKey());
    // The two buttons combine: the file types view keeps the deleted-only choice, and both deleted
    // photos end in ".jpg", which leaves one group.
    EXPECT_EQ(rows(), std::vector<std::string>{"jpg"});
    EXPECT_EQ(model().index(0, 0, model().index(0, 0)).data().toString(), QStringLiteral("jpg")) << "named by its item";
    keepArrangement("file-types-deleted");

    click(deleted);
    EXPECT_EQ(title(deleted), "Show Deleted");
    // Grouping keeps upper and lower case apart: photo.JPG falls under "JPG", the other four
    // pictures under "jpg". README has no ending and appears under its own name.
    EXPECT_EQ(rows(), (std::vector<std::string>{"JPG", "jpg", "README", "txt"}));
    EXPECT_EQ(rows("jpg"), (std::vector<std::string>{"a.jpg", "b.jpg", "file1.jpg", "file2.jpg"}));
    EXPECT_EQ(tree().textFieldTotalData->text().toStdString(), SizeText::inTables(22010) + " in 7 Files");
    keepArrangement("file-types-all");

    click(types);
    EXPECT_EQ(title(types), "File Types View");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Docs", "Photos", "README", "JPG Files"}));
    // After a full round through the four views the controller is back at the same root node, not
    // at a rebuilt copy.
    EXPECT_EQ(controller->dirRootTemp, root);

    // Back asks first; "Cancel" keeps the tree.
    clickBack(0);
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1].title, "Important Tip");
    EXPECT_EQ(alerts.shown[1].buttons, (std::vector<std::string>{"Cancel", "OK"}));
    EXPECT_EQ(window->currentScreen(), Screens::Tree);
    EXPECT_EQ(controller->dirRootTemp, root);

    // A weak pointer watches the Volume without keeping it alive, and it must be taken while
    // selectedVolume is still set.
    std::weak_ptr<Volume> volume = controller->selectedVolume;
    clickBack(1);
    // The outline lets go of the tree and the screen changes within the click, while the freeing
    // runs on. The fields below may be checked only after the wait.
    EXPECT_TRUE(model().showsPlaceholder());
    EXPECT_EQ(window->currentScreen(), Screens::PTList);
    ASSERT_TRUE(pumpUntil([&] { return !controller->treeWorkRunning(); }));
    EXPECT_FALSE(window->windowReturningTree()->isVisible());
    EXPECT_EQ(controller->selectedVolume, nullptr);
    EXPECT_EQ(controller->dirRootTemp, nullptr);
    EXPECT_EQ(controller->dirRootHelper(), nullptr);
    EXPECT_EQ(controller->dirRootFileTypes(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return volume.expired(); })) << "the Volume went with its tree";
}

TEST_F(TreeScreenLife, FindStepsThroughTheMatchesAndMarksThemAll)
{
    scan(0);
    find("JPG");
    // The find ignores case and matches folders as well: photo.JPG, a.jpg, b.jpg, file1.jpg,
    // file2.jpg and the folder "JPG Files".
    EXPECT_EQ(tree().findTextField->text(), QStringLiteral("6 Matches Found"));
    EXPECT_TRUE(tree().markAllButton->isEnabled());
    EXPECT_TRUE(tree().nextButton->isEnabled());
    EXPECT_TRUE(tree().prevButton->isEnabled());
    EXPECT_FALSE(tree().unmarkAllButton->isEnabled());

    std::vector<std::string> shown;
    // Seven steps through six matches: the last one wraps round to photo.JPG, so the label then
    // reads 1/6, and one step back wraps to 6/6.
    for (int i = 0; i < 7; ++i) {
        QTest::mouseClick(tree().nextButton, Qt::LeftButton);
        QModelIndexList selected = outline().selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_TRUE(outline().isExpanded(selected[0].parent())) << "its folder is unfolded";
        shown.push_back(TreeOutlineModel::itemOf(selected[0])->fileName().toStdString());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"photo.JPG", "a.jpg", "b.jpg", "JPG Files", "file1.jpg", "file2.jpg",
                         "photo.JPG"}));
    EXPECT_EQ(tree().findTextFieldSelectedIndex->text(), QStringLiteral("1/6 highlighted"));
    QTest::mouseClick(tree().prevButton, Qt::LeftButton);
    EXPECT_EQ(tree().findTextFieldSelectedIndex->text(), QStringLiteral("6/6 highlighted")) << "before the first";

    QTest::mouseClick(tree().markAllButton, Qt::LeftButton);
    // The matched folder adds no size of its own, and its files are not counted twice: 5000 + 1200
    // + 800 + 5000 + 7000 = 19000 in 5 files, from 6 matches.
    EXPECT_EQ(tree().textFieldMarkedData->text().toStdString(), SizeText::inTables(19000) + " in 5 Files");
    EXPECT_TRUE(tree().saveButton->isEnabled());
    EXPECT_FALSE(tree().markAllButton->isEnabled());
    EXPECT_TRUE(tree().unmarkAllButton->isEnabled());
    NewDir* root = controller->selectedVolume->dirRoot;
    // The root counts as selected as soon as something below it is marked, although report.txt and
    // README are not.
    EXPECT_EQ(root->selected, 1);
    QTest::mouseClick(tree().unmarkAllButton, Qt::LeftButton);
    EXPECT_EQ(tree().textFieldMarkedData->text(), QStringLiteral("0 KB in 0 Files"));
    EXPECT_FALSE(tree().saveButton->isEnabled());
    EXPECT_EQ(root->selected, 0);
    EXPECT_TRUE(tree().markAllButton->isEnabled());

    // A change of arrangement empties the matches; a find then walks the new view.
    click(tree().buttonTreeFileTypesToggle);
    EXPECT_TRUE(controller->treeFind().findArray().empty());
    EXPECT_EQ(tree().findTextField->text(), QStringLiteral(" "));
    QTest::mouseClick(tree().nextButton, Qt::LeftButton);
    EXPECT_TRUE(outline().selectionModel()->selectedRows().empty()) << "nothing to step to";
    find("jpg");
    EXPECT_EQ(tree().findTextField->text(), QStringLiteral("7 Matches Found")) << "the two folders and five files";
    // An empty text matches nothing rather than every name, and the step button is disabled again.
    find("");
    EXPECT_EQ(tree().findTextField->text(), QStringLiteral("0 Matches Found"));
    EXPECT_FALSE(tree().nextButton->isEnabled());

    clickBack(1);
    ASSERT_TRUE(pumpUntil([&] { return !controller->treeWorkRunning(); }));
    EXPECT_EQ(controller->selectedVolume, nullptr);
}

TEST_F(TreeScreenLife, BackToTheDriveListLoadsItAgain)
{
    // With -1 the same scan ends with another alert, and going back leads to the drive list
    // instead of the partition list.
    scan(-1);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Deleted file scan completed");
    click(tree().buttonTreeShowDeleted); // freed from the deleted-only view
    clickBack(1);
    // Must be checked before events are pumped: the sheet covers only the time in which the tree
    // is being returned and freed.
    EXPECT_TRUE(window->windowReturningTree()->isVisible());
    EXPECT_EQ(window->windowReturningTree()->textFieldReturningTreeWindow->text(),
        QStringLiteral("Returning Tree to Original State. Please wait ..."));
    ASSERT_TRUE(pumpUntil([&] { return !controller->treeWorkRunning(); }));
    EXPECT_EQ(window->currentScreen(), Screens::DrivesList);
    EXPECT_FALSE(window->windowReturningTree()->isVisible());
    EXPECT_FALSE(controller->zeroTableViewDrivesList) << "the sheet's end shows the rows";
    EXPECT_GT(window->drivesListScreen()->tableViewDrives->model()->rowCount(), 0);
    EXPECT_EQ(window->drivesListScreen()->textFieldHeadingDriveListTab->text(),
        QStringLiteral("Please select volume to continue..."));
    EXPECT_EQ(controller->selectedVolume, nullptr);
}

TEST_F(TreeScreenLife, TheStopButtonAsksAndStopsTheScanWhichShowsWhatItFound)
{
    // The held search keeps the scan running until it is stopped. So this test calls startScan and
    // not scan, which would wait for an end that cannot come by itself.
    auto search = std::make_shared<CarvedPhotos>(true);
    // Gives the abort a drive to pass its stop request to, which is checked further down.
    controller->selectedDrive = std::make_shared<DMedia>();
    startScan(0, search);
    ASSERT_TRUE(pumpUntil([&] { return search->searching.load(); }));
    AlertWindowForAbort& sheet = *window->alertWindowForAbort();
    QPushButton* stop = window->progressScreen()->buttonStopProgressTab;

    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(sheet.isVisible());
    // Declining must leave the scan as it was: the sheet closes, no stop flag is set, and the
    // button can be pressed again.
    QTest::mouseClick(sheet.buttonDontAbortTreeThread, Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(controller->selectedVolume->stopTreeThread);
    EXPECT_TRUE(scanIsRunning);

    QTest::mouseClick(stop, Qt::LeftButton);
    QTest::mouseClick(sheet.buttonAbortTreeThread, Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    // One press reaches three places: the volume's flag, which the held search polls, the global
    // cancel flag and the selected drive.
    EXPECT_TRUE(controller->selectedVolume->stopTreeThread);
    EXPECT_TRUE(bCancelScanning);
    EXPECT_TRUE(controller->selectedDrive->stopRequested());
    ASSERT_TRUE(pumpUntil([&] { return !scanIsRunning && window->currentScreen() == Screens::Tree; }, 60000));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Docs", "Photos", "README", "JPG Files"}));
    clickBack(1);
    ASSERT_TRUE(pumpUntil([&] { return !controller->treeWorkRunning(); }));
}

namespace {

// One way of reaching a finished scan and the alert it should bring. chosenFrom is -1 for the
// drive list, 0 for a partition and 1 for a found volume.
struct AlertRow {
    const char* name;
    int chosenFrom;
    int treeScanMode;
    int rawSearchMode;
    int scanMode;
    bool fromFile;
    const char* alert; // none when null
};

class ScanCompletedAlert : public AppTest, public ::testing::WithParamInterface<AlertRow> {};

} // namespace

TEST_P(ScanCompletedAlert, ByWhereTheVolumeCameFromAndHowItWasScanned)
{
    const AlertRow& row = GetParam();
    ShownTree shown;
    controller->selectedVolume = std::make_shared<Volume>();
    // The tree stays owned by shown; the volume and the controller get plain pointers to it, and
    // this test never asks the controller to free it.
    controller->selectedVolume->dirRoot = shown.root.get();
    controller->selectedVolume->openedScanInfo = row.fromFile;
    controller->dirRootTemp = shown.root.get();
    controller->isPTListOrPTScanListChosen = row.chosenFrom;
    controller->treeScanMode = row.treeScanMode;
    controller->rawSearchMode = row.rawSearchMode;
    controller->scanMode = row.scanMode;
    TreeScreen& tree = *window->treeScreen();
    // Puts the controls into the opposite of the state expected after showTree, so that a control
    // it failed to set would be noticed. The save scan button is the exception: for a tree read
    // from a file it has to stay disabled.
    tree.saveScanButton->setEnabled(false);
    tree.buttonTreeShowDeleted->setText(QStringLiteral("Show  All"));
    for (QPushButton* button : {tree.markAllButton, tree.nextButton, tree.saveButton})
        button->setEnabled(true);
    window->alertWindowForAbort()->show();

    controller->showTree();
    if (row.alert) {
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, row.alert);
    } else {
        EXPECT_TRUE(alerts.shown.empty());
    }
    EXPECT_EQ(tree.saveScanButton->isEnabled(), !row.fromFile) << "a tree read from a file leaves it";
    EXPECT_EQ(tree.buttonTreeShowDeleted->text(), QStringLiteral("Show Deleted"));
    for (QPushButton* button : {tree.markAllButton, tree.nextButton, tree.saveButton})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(window->alertWindowForAbort()->isVisible());
    EXPECT_EQ(tree.textFieldTotalData->text().toStdString(), SizeText::inTables(1512710) + " in 6 Files");
    EXPECT_EQ(window->currentScreen(), Screens::Tree);
}

// The last argument names each test after its row. googletest wants these names unique and made of
// letters, digits and underscores, so a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Rows, ScanCompletedAlert,
    ::testing::Values(AlertRow{"partitionNormal", 0, 0, 0, 0, false, "Standard scan completed"},
        AlertRow{"foundVolumeNormal", 1, 0, 0, 0, false, "Standard scan completed"},
        AlertRow{"partitionAdvanced", 0, 1, 0, 0, false, nullptr},
        AlertRow{"driveList", -1, -1, 0, 0, false, "Deleted file scan completed"},
        AlertRow{"driveListNoRawSearch", -1, -1, 3, 0, false, nullptr},
        AlertRow{"driveListPartitionsMode", -1, -1, 0, 5, false, nullptr},
        AlertRow{"fromASessionFile", 0, 0, 0, 0, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A tree of the test's own, given to the controller to free.
class HandedOverTree : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        window->show();
        controller->selectedVolume = std::make_shared<Volume>();
        controller->selectedVolume->dirRoot = shown.root.get();
        controller->dirRootTemp = shown.root.get();
        controller->isPTListOrPTScanListChosen = 1;
        controller->showTree();
        // Without the release both shown and the controller would free the root. The other
        // pointers in shown still lead into the tree and may be used until the controller has
        // freed it.
        shown.root.release(); // the controller frees it from here
    }
    ShownTree shown;
};

TEST_F(HandedOverTree, HomeFreesTheTreeAfterTheFindThatReadsItHasEnded)
{
    // The many files keep the find busy for a while, so that the Home click can come while it is
    // still reading the tree.
    for (int i = 0; i < 100000; ++i)
        addFile(shown.empty, u"IMG_" + QString::number(i).toStdU16String() + u".jpg", 1);
    NewDir* root = controller->dirRootTemp;
    NewDirStore::fillChildrenDirectArrays(root);
    // The outline has to let go of the tree before its view helpers are made anew; the root is
    // then set again and the view reloaded, now with the added files.
    controller->dirRootTemp = nullptr;
    controller->reloadOutlineData();
    controller->generateViewHelperFor(root, nullptr);
    controller->dirRootTemp = root;
    controller->reloadOutlineData();

    TreeScreen& tree = *window->treeScreen();
    tree.findField->setText(QStringLiteral("img"));
    QTest::keyClick(tree.findField, Qt::Key_Return);
    // Stands in for a saving that reads the tree. It has to be entered while the tree is shown, as
    // the Home click closes the way for new readers.
    TreeReaders::Reader saving = controller->enterTreeReader();
    ASSERT_TRUE(saving.active());
    alerts.script({1});
    QTest::mouseClick(tree.buttonGoToHomeFromTreeTab, Qt::LeftButton);
    EXPECT_EQ(window->currentScreen(), Screens::MainScreen);
    EXPECT_FALSE(controller->enterTreeReader().active()) << "no tree is shown";
    // The reader is only asked to stop. The freeing waits until it calls end itself, which is why
    // the volume is still there on the next line.
    ASSERT_TRUE(pumpUntil([&] { return saving.stopRequested(); }));
    EXPECT_NE(controller->selectedVolume, nullptr) << "not freed while the saving reads it";
    saving.end();
    ASSERT_TRUE(pumpUntil([&] { return !controller->treeWorkRunning(); }));
    EXPECT_EQ(controller->selectedVolume, nullptr);
    EXPECT_EQ(tree.findTextField->text(), QStringLiteral(" "));
    EXPECT_TRUE(controller->treeFind().findArray().empty());
}

TEST_F(HandedOverTree, ReturnTreeBringsTheDataTreeBackForASession)
{
    NewDir* root = controller->dirRootTemp;
    TreeScreen& tree = *window->treeScreen();
    tree.buttonTreeShowDeleted->click();
    ASSERT_TRUE(pumpUntil([&] { return !controller->treeWorkRunning(); }));
    ASSERT_EQ(root->showDeletedOnly, 1);
    // Takes the tree away from the outline before returnTree changes it, so no view reads it
    // meanwhile.
    controller->dirRootTemp = nullptr;
    controller->reloadOutlineData();
    controller->returnTree(tree.buttonTreeFileTypesToggle);
    EXPECT_EQ(root->showDeletedOnly, 1) << "only for the deleted button";
    // Passing the deleted button clears the deleted-only mark and brings the count back to all 6
    // files of the tree.
    controller->returnTree(tree.buttonTreeShowDeleted);
    EXPECT_EQ(root->showDeletedOnly, 0);
    EXPECT_EQ(root->fileCount, 6u);
    controller->dirRootTemp = root;
    // With false the tree is freed without changing screens, as when another session takes its
    // place.
    controller->freeTree(false);
    ASSERT_TRUE(pumpUntil([&] { return !controller->treeWorkRunning(); }));
    EXPECT_EQ(window->currentScreen(), Screens::Tree) << "not going back, the screen stays";
}
