// Saving from the tree screen: the questions, the folder panel, the checks of the chosen
// folder, the sheet with its Stop button, the end alerts and the controls given back.
#include "AppTest.h"
#include "DataSaving.h"
#include "FolderPanel.h"
#include "ProgressIndicator.h"
#include "SaveTestSupport.h"
#include "ScopedEnv.h"
#include "ScriptedFolderPanel.h"
#include "TargetFileSystem.h"
#include "TestMount.h"
#include "TreeOutlineModel.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Reads of the in-memory device wait while the gate is closed.
class GatedDevice : public DeviceBackend {
public:
    // Puts itself in front of the in-memory device as the installed backend. The gate starts
    // closed, so the first read waits until a test opens it.
    explicit GatedDevice(InMemoryDevice& memory) : memory_(memory) { DeviceBackend::install(this); }
    ~GatedDevice() override
    {
        // Reads still waiting are woken before the in-memory device is installed again; otherwise
        // a save blocked at the gate could not end.
        open(true);
        DeviceBackend::install(&memory_);
    }
    std::unique_ptr<DeviceHandle> open(const std::string& path, int& error) override
    {
        auto handle = memory_.open(path, error);
        // A failed open hands on the null handle, with the error that the in-memory device set.
        return handle ? std::make_unique<Handle>(*this, std::move(handle)) : nullptr;
    }
    // An overload that moves the gate and has nothing to do with opening a device. Closing it
    // again affects reads that have yet to pass.
    void open(bool value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = value;
        changed_.notify_all();
    }
    // The number of reads held at the gate now. A test waits for 1 to know that the save is in the
    // middle of a read.
    int waiting() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    }

private:
    class Handle : public DeviceHandle {
    public:
        Handle(GatedDevice& gate, std::unique_ptr<DeviceHandle> inner) : gate_(gate), inner_(std::move(inner)) {}
        DeviceReadOutcome read(uint64_t offset, std::span<uint8_t> into) override
        {
            // The count rises under the same lock that the wait gives up, so a caller that sees it
            // in waiting() knows the read has reached the wait and will notice the gate opening.
            std::unique_lock<std::mutex> lock(gate_.mutex_);
            ++gate_.waiting_;
            gate_.changed_.wait(lock, [&] { return gate_.open_; });
            --gate_.waiting_;
            // The real read runs without the lock, so open(), waiting() and other reads are not
            // held up by it.
            lock.unlock();
            return inner_->read(offset, into);
        }
        DeviceIdentity identity() const override { return inner_->identity(); }

    private:
        GatedDevice& gate_;
        std::unique_ptr<DeviceHandle> inner_;
    };

    InMemoryDevice& memory_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

class DataSavingTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        auto env = environment();
        env.folderPanel = &panel;
        // The panel reaches the controller through its environment, so the controller has to be
        // made anew after the change.
        remakeController(env);
        window->show();
        ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
        NewDir* photos = hand.folder(hand.root.get(), u"Photos");
        // The runs are counted in sectors of 512 bytes: 6 of them hold 3072 bytes for the 3000 of
        // a.jpg, and 2 hold 1024 for the 700 of notes.txt. Together the files have 3700 bytes, the
        // total that the tests expect.
        hand.file(photos, u"a.jpg", 3000, {{10, 6}});
        hand.file(hand.root.get(), u"notes.txt", 700, {{40, 2}});
    }
    void TearDown() override
    {
        // A save still running uses the tree and the device of this fixture, so it has to end
        // before they go.
        ASSERT_TRUE(pumpUntil([&] { return !controller->dataSaving().isSaving(); }));
        AppTest::TearDown();
    }

    // The tree on screen, then everything marked with a click on the root's mark.
    void showMarkedTree()
    {
        hand.counted();
        hand.volume->dirRoot = hand.root.get();
        controller->selectedVolume = hand.volume;
        controller->dirRootTemp = hand.root.get();
        controller->showTree();
        alerts.shown.clear(); // the scan's own end
        controller->outlineMarkClicked(hand.root->viewHelper, true);
        // The click has to have marked both files, 3000 + 700 bytes. The test for lack of space
        // later overwrites this total.
        ASSERT_GE(controller->markedData, 3700u);
        ASSERT_TRUE(saveButton().isEnabled());
    }
    // A folder on a native file system: a temporary folder when that is one, else an ext4
    // volume; empty when neither can be had.
    std::string nativeFolder()
    {
        if (TargetFileSystem::of(target.path().string()).kind == TargetFileSystem::Kind::Native)
            return target.path().string();
        // Kept in a member so that the volume stays mounted until the test is over. When the
        // result is empty, mount is set and can say why, which the skips rely on.
        mount = TestMount::formatted(TestMount::Format::Ext4, 16 << 20);
        return mount->mounted() ? mount->path() : std::string();
    }
    // Save pressed, the first question answered Yes, the panel answered with folder.
    void pressSave(const std::string& folder)
    {
        // Queued before the click, because a panel that finds no answer counts as cancelled.
        panel.answers.push_back(folder);
        QTest::mouseClick(&saveButton(), Qt::LeftButton);
    }
    bool savingEnded()
    {
        // The panel has to be part of the condition: until its answer arrives no save is running
        // and the sheet is hidden, which looks just like the end. The other two cover the save
        // itself and the closing of its sheet.
        return pumpUntil([&] {
            return panel.ended == panel.begun.size() && !controller->dataSaving().isSaving() && !sheet().isVisible();
        });
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (const auto& a : alerts.shown)
            out.push_back(a.title);
        return out;
    }
    QPushButton& saveButton() const { return *window->treeScreen()->saveButton; }
    WindowSavingData& sheet() const { return *window->windowSavingData(); }
    // The state after every way out that hands the screen back: the tree's buttons work again,
    // Stop does not, and the controller is free for the next job. Preview stays off because these
    // tests select no file.
    void expectControlsBack()
    {
        TreeScreen& tree = *window->treeScreen();
        EXPECT_TRUE(tree.saveButton->isEnabled());
        EXPECT_TRUE(tree.saveScanButton->isEnabled());
        EXPECT_TRUE(tree.buttonTreeBackToPartitions->isEnabled());
        EXPECT_FALSE(tree.previewButton->isEnabled()) << "no file is selected";
        EXPECT_FALSE(sheet().stopSaveButton->isEnabled());
        EXPECT_TRUE(controller->scanInfoOrSavingNotProcessing);
    }

    ScriptedFolderPanel panel;
    HandVolume hand;
    TempDir target;
    std::unique_ptr<TestMount> mount;
};

TEST_F(DataSavingTest, NoToTheFirstQuestionEndsHere)
{
    showMarkedTree();
    window->previewWindow()->show();
    // Answers are button indexes, so 1 is the "No" of the buttons checked below.
    alerts.script({1});
    QTest::mouseClick(&saveButton(), Qt::LeftButton);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Information");
    EXPECT_EQ(alerts.shown[0].text, DataSaving::kSameVolumeQuestion);
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    // The open preview is closed even though the save goes no further than the question.
    EXPECT_EQ(controller->calls, std::vector<std::string>{"previewClose:"});
    EXPECT_TRUE(panel.begun.empty());
}

TEST_F(DataSavingTest, ThePanelOpensInTheInvokingUsersHome)
{
    const passwd* daemon = getpwnam("daemon");
    ASSERT_NE(daemon, nullptr);
    // PKEXEC_UID gets no value, which leaves SUDO_UID as the one naming the invoking user.
    ScopedEnv pkexec("PKEXEC_UID", nullptr);
    ScopedEnv sudo("SUDO_UID", std::to_string(daemon->pw_uid).c_str());
    showMarkedTree();
    QTest::mouseClick(&saveButton(), Qt::LeftButton); // the panel is cancelled
    ASSERT_EQ(panel.begun.size(), 1u);
    EXPECT_EQ(panel.begun[0].startFolder, daemon->pw_dir);
    EXPECT_EQ(panel.begun[0].window, window.get());
    // The condition stays false, so the event loop runs for the whole time given and an unwanted
    // second alert would have the chance to appear.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(alerts.shown.size(), 1u) << "a cancelled panel ends the save";
    EXPECT_TRUE(controller->scanInfoOrSavingNotProcessing);
}

TEST_F(DataSavingTest, SavesIntoANativeFolderAndGivesTheControlsBack)
{
    std::string folder = nativeFolder();
    // An empty folder means that the mount was tried, so mount is set here.
    if (folder.empty())
        GTEST_SKIP() << mount->why();
    showMarkedTree();
    pressSave(folder);
    ASSERT_TRUE(savingEnded());
    EXPECT_EQ(titles(), (std::vector<std::string>{"Information", "Saving Completed"}))
        << "no question for a native target";
    EXPECT_EQ(alerts.shown.back().text, "Saved at: " + folder);
    // Compares the whole saved tree, so an extra or missing entry fails as well. The files are cut
    // to their sizes: a.jpg keeps 3000 of the 3072 bytes in its sectors.
    EXPECT_EQ(savedTree(folder + "/Root"),
        (SavedTree{{"Photos", {SavedEntry::Folder}}, {"Photos/a.jpg", savedFile(hand.bytesOf({{10, 6}}, 3000))},
            {"notes.txt", savedFile(hand.bytesOf({{40, 2}}, 700))}}));
    EXPECT_EQ(controller->dataSaving().savedData, 3700u);
    EXPECT_FALSE(controller->dataSaving().canSaveSlashes);
    expectControlsBack();
}

TEST_F(DataSavingTest, OtherFileSystemsAreAskedAboutFirst)
{
    auto tmpfs = TestMount::tmpfs(1 << 20);
    if (!tmpfs->mounted())
        GTEST_SKIP() << tmpfs->why();
    showMarkedTree();
    // Yes to the question about the same volume, then Cancel to the one about the file system.
    alerts.script({0, 1});
    pressSave(tmpfs->path());
    // The alert is recorded before its answer has taken effect, so the wait also covers the
    // controller being free again.
    ASSERT_TRUE(pumpUntil([&] { return alerts.shown.size() == 2 && controller->scanInfoOrSavingNotProcessing; }));
    EXPECT_EQ(alerts.shown[1].title, "Information");
    EXPECT_EQ(alerts.shown[1].text, DataSaving::kNonNativeQuestion);
    EXPECT_EQ(alerts.shown[1].buttons, (std::vector<std::string>{"OK", "Cancel"}));
    ASSERT_TRUE(savingEnded());
    EXPECT_TRUE(fs::is_empty(tmpfs->path())) << "Cancel writes nothing";
    expectControlsBack();

    alerts.shown.clear();
    pressSave(tmpfs->path());
    // Nothing is scripted this time, and the save goes through: unscripted questions get their
    // first button, here Yes and OK. The third alert is the end of the save.
    ASSERT_TRUE(pumpUntil([&] { return alerts.shown.size() == 3; }));
    ASSERT_TRUE(savingEnded());
    EXPECT_EQ(titles(), (std::vector<std::string>{"Information", "Information", "Saving Completed"}));
    EXPECT_TRUE(fs::exists(fs::path(tmpfs->path()) / "Root" / "Photos" / "a.jpg"));
    expectControlsBack();
}

TEST_F(DataSavingTest, FoldersThatCannotTakeTheFilesAreRefused)
{
    auto small = TestMount::tmpfs(4096 * 4);
    auto readOnly = TestMount::tmpfs(1 << 20, true);
    auto source = TestMount::formatted(TestMount::Format::Ext4, 16 << 20);
    if (!small->mounted() || !source->mounted())
        GTEST_SKIP() << small->why() << source->why();
    showMarkedTree();
    // Claims 1 MiB of marked data, far more than the 16 KiB volume can hold, without any large
    // file being made.
    controller->markedData = 1 << 20;
    pressSave(small->path());
    // Each attempt shows two alerts, the first question and then the refusal. The totals therefore
    // run 2, 4, 6 and the refusals lie at indexes 1, 3 and 5.
    ASSERT_TRUE(pumpUntil([&] { return alerts.shown.size() == 2; }));
    EXPECT_EQ(alerts.shown[1].title, "! Not enough free disk space");
    EXPECT_EQ(alerts.shown[1].text,
        "The volume you have chosen to save data does not have enough free space available.");

    // Back to the real total, which fits the 1 MiB volume, so this refusal is about writing and
    // not about space.
    controller->markedData = 3700;
    pressSave(readOnly->path());
    ASSERT_TRUE(pumpUntil([&] { return alerts.shown.size() == 4; }));
    EXPECT_EQ(alerts.shown[3].title, "! Can not save");
    EXPECT_EQ(alerts.shown[3].text, "The volume chosen to save data to, is not writable.");

    // The device being read holds the chosen folder.
    hand.volume->cPath = hand.volume->path = source->device();
    pressSave(source->path());
    ASSERT_TRUE(pumpUntil([&] { return alerts.shown.size() == 6; }));
    EXPECT_EQ(alerts.shown[5].title, "! Can not save");
    EXPECT_EQ(alerts.shown[5].text,
        "The folder chosen to save data to lies on the drive being recovered. Saving there could overwrite the data "
        "being recovered; please choose a folder on another drive.");
    // A refusal has to come before anything is made, so not even the Root folder may exist.
    EXPECT_FALSE(fs::exists(fs::path(source->path()) / "Root"));
    EXPECT_FALSE(fs::exists(fs::path(small->path()) / "Root"));
    EXPECT_TRUE(saveButton().isEnabled());
    EXPECT_TRUE(controller->scanInfoOrSavingNotProcessing);
}

TEST_F(DataSavingTest, FilesNotSavedCompletelyAreCountedInTheEndAlert)
{
    std::string folder = nativeFolder();
    if (folder.empty())
        GTEST_SKIP() << mount->why();
    hand.file(hand.root.get(), u"cut.bin", 4096, {{8190, 8}}); // past the device's end
    showMarkedTree();
    pressSave(folder);
    ASSERT_TRUE(savingEnded());
    EXPECT_EQ(titles(), (std::vector<std::string>{"Information", "Saving completed with errors"}));
    EXPECT_EQ(alerts.shown.back().text,
        "1 of the marked files could not be saved completely; the system log lists each of them with the reason. The "
        "rest was saved at: "
            + folder);
    // The run asks for 8 sectors from 8190 on, but only 8190 and 8191 exist. Those two give 2 ×
    // 512 = 1024 bytes, which are kept although the file is reported as incomplete.
    EXPECT_EQ(fs::file_size(fs::path(folder) / "Root" / "cut.bin"), 1024u);
    expectControlsBack();
}

TEST_F(DataSavingTest, ADeviceThatWentAwayEndsWithItsOwnAlert)
{
    std::string folder = nativeFolder();
    if (folder.empty())
        GTEST_SKIP() << mount->why();
    // The first 1 MiB covers sectors 0 to 2047 and so both files, whose runs begin at sectors 10
    // and 40.
    hand.device.failBytes(HandVolume::kPath, 0, 1 << 20);
    showMarkedTree();
    pressSave(folder);
    ASSERT_TRUE(savingEnded());
    // One alert takes the place of a list of failures: a device that is gone is not counted file
    // by file.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Information", "! Can not save files"}));
    EXPECT_EQ(alerts.shown.back().text, "The Drive or Volume being read is no longer available.");
    EXPECT_EQ(controller->calls, std::vector<std::string>{"previewClose:"});
    expectControlsBack();
}

TEST_F(DataSavingTest, TheSheetShowsTheSaveWhichStopStops)
{
    std::string folder = nativeFolder();
    if (folder.empty())
        GTEST_SKIP() << mount->why();
    // A local of the test, so it goes before TearDown. Should an assertion end the test early, its
    // destructor opens the gate and the save that TearDown waits for can finish.
    GatedDevice gate(hand.device);
    showMarkedTree();
    pressSave(folder);
    // From here on the save is held inside its first read, so what the sheet and buttons show
    // cannot change by the save moving on.
    ASSERT_TRUE(pumpUntil([&] { return gate.waiting() == 1; }));
    EXPECT_TRUE(sheet().isVisible());
    EXPECT_TRUE(sheet().stopSaveButton->isEnabled());
    EXPECT_FALSE(controller->scanInfoOrSavingNotProcessing);
    TreeScreen& tree = *window->treeScreen();
    for (QPushButton* button :
        {tree.saveButton, tree.saveScanButton, tree.buttonTreeBackToPartitions, tree.previewButton})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    // The bar runs over the marked bytes, 3000 + 700, and not over the number of files.
    EXPECT_EQ(sheet().progressTree->maxValue(), 3700);
    EXPECT_FALSE(sheet().progressTree->isIndeterminate());

    // A second a second: the elapsed time and, with the next write, the saved bytes.
    clock->advance(1.0);
    // The text follows the fake clock through a thread and the event loop, so it has to be waited
    // for.
    ASSERT_TRUE(pumpUntil([&] { return sheet().textFieldSavingTimeElapsed->text() == "0:00:00:01"; }));
    // Sizes are shown in decimal units: 1850 / 1000 gives 1.85 KB.
    controller->updateTreeProgress(1850);
    EXPECT_EQ(sheet().textFieldSavedData->text(), "Saved: 1.85 KB");
    QTest::qWait(50); // the texts' new sizes are laid out
    std::filesystem::create_directories(VYN_ARTIFACT_DIR);
    std::string picture = std::string(VYN_ARTIFACT_DIR) + "/window-windowSavingData-saving.png";
    EXPECT_TRUE(sheet().grab().save(QString::fromStdString(picture), "PNG"));
    std::cout << "screenshot: " << picture << "\n";

    // Marks stay as they are meanwhile.
    controller->outlineMarkClicked(hand.root->viewHelper, false);
    EXPECT_EQ(alerts.shown.back().title, "Process Running");
    // The click asked for the mark to be removed, so a 1 here means that it was refused and not
    // just that the alert was shown.
    EXPECT_EQ(hand.root->selected, 1);

    QTest::mouseClick(sheet().stopSaveButton, Qt::LeftButton);
    // The stop is noted while the read is still held. Opening the gate only afterwards makes sure
    // that the save sees it as soon as that read returns.
    EXPECT_TRUE(controller->dataSaving().abortSaving());
    gate.open(true);
    ASSERT_TRUE(savingEnded());
    EXPECT_EQ(alerts.shown.back().title, "Saving Aborted");
    EXPECT_EQ(alerts.shown.back().text, "Saving location was: " + folder);
    EXPECT_EQ(sheet().progressTree->doubleValue(), 0);
    // The read in hand was notes.txt's: the files of Root come before its folders.
    EXPECT_EQ(fs::file_size(fs::path(folder) / "Root" / "notes.txt"), 700u);
    // Photos itself has to exist, since is_empty throws for a missing path: the folder was made
    // before the stop, its file was not.
    EXPECT_TRUE(fs::is_empty(fs::path(folder) / "Root" / "Photos")) << "nothing after the stop";
    expectControlsBack();
}

TEST_F(DataSavingTest, WhatIsSavedGoesToTheInvokingUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "handing files to another user needs root";
    std::string folder = nativeFolder();
    if (folder.empty())
        GTEST_SKIP() << mount->why();
    ScopedEnv pkexec("PKEXEC_UID", nullptr);
    // The number need not belong to an account, as the kernel takes a bare user id as owner.
    ScopedEnv sudo("SUDO_UID", "4321");
    showMarkedTree();
    pressSave(folder);
    ASSERT_TRUE(savingEnded());
    // Folders are checked as well as files, since a user who does not own a folder could not tidy
    // up in it. lstat reads the owner of the entry itself.
    for (const char* path : {"Root", "Root/Photos", "Root/Photos/a.jpg", "Root/notes.txt"}) {
        struct stat st {};
        ASSERT_EQ(::lstat((fs::path(folder) / path).c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_uid, 4321u) << path;
    }
}

TEST_F(DataSavingTest, TheSavedBytesReadInKilobytesMegabytesAndGigabytes)
{
    QLabel& text = *sheet().textFieldSavedData;
    text.setText(QStringLiteral("before"));
    controller->updateTreeProgress(0);
    // Zero bytes leave the label alone, so no "0.00 KB" flashes up at the start of a save.
    EXPECT_EQ(text.text(), "before");
    // The steps are powers of 1000, not 1024. The last size is more than a signed 32-bit number
    // can hold, so it also checks that the count stays 64 bits wide on its way to the label and
    // the bar.
    const std::pair<uint64_t, const char*> sizes[] = {{1500, "Saved: 1.50 KB"}, {2'500'000, "Saved: 2.50 MB"},
        {3'200'000'000, "Saved: 3.20 GB"}};
    for (auto [bytes, shown] : sizes) {
        controller->updateTreeProgress(bytes);
        EXPECT_EQ(text.text(), shown);
        EXPECT_EQ(sheet().progressTree->doubleValue(), double(bytes));
    }
}

// endAlert works from the report and the folder alone, so every ending can be tried without a
// save. The one report is changed step by step, and what was set earlier stays in it.
TEST(DataSavingEndAlert, NamesEveryWayASaveEnds)
{
    using Ending = RecoveredTreeSaver::Ending;
    RecoveredTreeSaver::Report report;
    // Takes the report by reference, so each call sees the changes made since the last one.
    auto end = [&] { return DataSaving::endAlert(report, "/home/u/Rescue"); };
    EXPECT_EQ(end().title, "Saving Completed");
    report.failures = {{"Root/a", "x"}, {"Root/b", "y"}};
    EXPECT_EQ(end().title, "Saving completed with errors");
    EXPECT_EQ(end().text.substr(0, 2), "2 ");
    // The two failures are still in the report: being stopped has to win over the alert that
    // counts them.
    report.ending = Ending::Stopped;
    EXPECT_EQ(end().title, "Saving Aborted");
    report.ending = Ending::DeviceGone;
    // An empty title means no alert from here; the one for a lost device is checked in
    // ADeviceThatWentAwayEndsWithItsOwnAlert.
    EXPECT_EQ(end().title, "");
    report.ending = Ending::TargetFull;
    EXPECT_EQ(end().title, "! Not enough free disk space");
    EXPECT_EQ(end().text,
        "The volume chosen to save data is full, so saving has stopped. What could be saved is at: "
        "/home/u/Rescue");
    report.ending = Ending::TargetFailed;
    // The alert turns this errno into the system's own wording, "Input/output error".
    report.error = EIO;
    EXPECT_EQ(end().title, "! Can not save");
    EXPECT_EQ(end().text,
        "Writing to the volume chosen to save data failed (Input/output error), so saving has stopped. "
        "What could be saved is at: /home/u/Rescue");
}

} // namespace
