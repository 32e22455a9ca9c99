// The roads a user takes, end to end through the real window: a disk image made here is
// attached as a read-only loop device where the machine allows (the image file stands in
// through the test read policy where it does not), listed by a stand-in of the machine's
// device tree and mount table, scanned from the screens and saved; the saved files are
// compared with what was written and the image is checked unchanged.
#include "AppGlobals.h"
#include "AppTest.h"
#include "BuiltCatalogues.h"
#include "CarvingRawSearch.h"
#include "CheckBoxClick.h"
#include "DataSaving.h"
#include "DevicePolicy.h"
#include "DiskImageBuilder.h"
#include "FakeSleepInhibitors.h"
#include "FakeSystemTree.h"
#include "FatToolImage.h"
#include "HfsImageBuilder.h"
#include "LinuxMediaRegistry.h"
#include "LinuxMountTable.h"
#include "LogCapture.h"
#include "LoopDevice.h"
#include "NewDirStore.h"
#include "PosixDeviceBackend.h"
#include "QuitRules.h"
#include "RawSearch.h"
#include "SaveTestSupport.h"
#include "ScreenIdentifiers.h"
#include "Screenshots.h"
#include "ScriptedFolderPanel.h"
#include "ScriptedSessionPanel.h"
#include "SignaturesScreen.h"
#include "StillImageFiles.h"
#include "TableRows.h"
#include "TargetFileSystem.h"
#include "TestMount.h"
#include "TreeOutlineModel.h"

#include <QPushButton>
#include <QTest>

#include <fstream>
#include <iostream>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> out(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

std::string imageDigest(const std::string& path)
{
    return sha256Hex(fileBytes(path));
}

// Reads of /dev/<name> go to the image file, admitted by the test read policy.
class ImageFileDevice : public DeviceBackend {
public:
    ImageFileDevice(std::string device, std::string image) : device_(std::move(device)), image_(std::move(image))
    {
        DevicePolicy::setAcceptImageFiles(true);
        DeviceBackend::install(this);
    }
    ~ImageFileDevice() override
    {
        DeviceBackend::install(nullptr);
        DevicePolicy::setAcceptImageFiles(false);
    }
    std::unique_ptr<DeviceHandle> open(const std::string& path, int& error) override
    {
        return posix_.open(path == device_ ? image_ : path, error);
    }

private:
    std::string device_, image_;
    PosixDeviceBackend posix_;
};

// An image read as a disk: a loop device, or the image file under a loop device's name.
class AttachedImage {
public:
    explicit AttachedImage(const std::string& image)
    {
        if (LoopDevice::whyUnavailable().empty()) {
            loop_ = std::make_unique<LoopDevice>(image, LoopDevice::ReadOnly);
            struct stat st {};
            if (!loop_->device().empty() && stat(loop_->device().c_str(), &st) == 0) {
                name = loop_->name();
                dev = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
                how = "loop device " + loop_->device();
                return;
            }
            loop_.reset();
        }
        name = "loop250";
        dev = "7:250";
        standIn_ = std::make_unique<ImageFileDevice>("/dev/" + name, image);
        how = "the image file through the test read policy";
    }
    std::string name, dev, how;

private:
    std::unique_ptr<LoopDevice> loop_;
    std::unique_ptr<ImageFileDevice> standIn_;
};

class MainRoad : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        copyBuiltCatalogues(paths.resourcesFolder);
        RawSearch::install(std::make_shared<CarvingRawSearch>(
            CarvingRawSearch::SnapshotFiles{paths.snapshotDataFile(), paths.snapshotInfoFile()}));
        target = nativeFolder();
    }
    void TearDown() override
    {
        endWork();
        AppTest::TearDown();
        RawSearch::install(nullptr);
        if (!image.empty()) {
            EXPECT_EQ(imageDigest(image), digest) << "the source image was written to";
            std::cout << "[ road ] read " << attached->how << "\n";
        }
        attached.reset();
    }

    // A folder to save into on a native file system: the temporary folder when it is one,
    // else an ext4 volume.
    std::string nativeFolder()
    {
        if (TargetFileSystem::of(saveDir.path().string()).kind == TargetFileSystem::Kind::Native)
            return saveDir.path().string();
        mount = TestMount::formatted(TestMount::Format::Ext4, 64 << 20);
        return mount->mounted() ? mount->path() : std::string();
    }

    // The image becomes a disk of the machine; a volume on the whole disk is listed as
    // mounted at mountPoint when given.
    void attach(const std::string& path, std::initializer_list<std::string> udev, const std::string& mountPoint = {},
        const std::string& fsType = "hfsplus")
    {
        image = path;
        digest = imageDigest(path);
        attached = std::make_unique<AttachedImage>(path);
        machine.addDisk({.name = attached->name, .dev = attached->dev, .sectors = fs::file_size(path) / 512});
        machine.setAttribute(attached->name, "loop/backing_file", path);
        machine.addUdevRecord(attached->dev, udev);
        if (!mountPoint.empty())
            machine.addMount(attached->dev, mountPoint, fsType, "/dev/" + attached->name);
        start();
    }

    // The program started over the same machine: a window and a controller of its own.
    void start()
    {
        auto env = environment();
        env.mediaRegistry = &registry;
        env.mountTable = &mounts;
        env.folderPanel = &panel;
        env.sessionPanel = &sessionPanel;
        env.startScanThread = nullptr;
        controller.reset();
        window = std::make_unique<MainWindow>();
        remakeController(env);
        controller->runSessions = true;
        window->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The scan, the saving and the tree's work ended and the tree freed, as quitting does.
    void endWork()
    {
        if (!controller)
            return;
        pumpUntil([&] { return !scanIsRunning && !controller->dataSaving().isSaving(); }, 60000);
        if (controller->selectedVolume && controller->selectedVolume->dirRoot) {
            controller->freeTree(false);
            pumpUntil([&] { return !controller->treeWorkRunning(); }, 60000);
        }
    }

    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    std::string screen() const { return window->currentScreen(); }
    bool reaches(const char* screenName, int timeoutMs = 120000)
    {
        return pumpUntil([&] { return screen() == screenName; }, timeoutMs);
    }

    // A goal, then its form, then the row of that title in the drive list, then Next.
    void pick(QWidget* goal, QWidget* form, const std::string& row)
    {
        click(goal);
        click(form);
        ASSERT_TRUE(pumpUntil([&] { return !controller->drivesLoading() && screen() == Screens::DrivesList; }));
        clickRow(window->drivesListScreen()->tableViewDrives, row);
        click(window->drivesListScreen()->nextButtonInDrivesList);
    }
    // A click on the row of that title, or on the one row when no title is given.
    static void clickRow(QTableView* table, const std::string& row)
    {
        std::vector<std::string> titles = rowTitles(table);
        auto at = row.empty() && titles.size() == 1 ? titles.begin() : std::find(titles.begin(), titles.end(), row);
        ASSERT_NE(at, titles.end()) << (row.empty() ? "not one row" : row + " is not listed");
        QRect cell = table->visualRect(table->model()->index(static_cast<int>(at - titles.begin()), 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // From the tree-scan screen: the standard scan, without a signature search.
    void standardScan()
    {
        ASSERT_TRUE(reaches(Screens::TreeScanMode));
        click(window->treeScanModeScreen()->buttonTreeScanModeStdScan);
        ASSERT_TRUE(reaches(Screens::Signatures));
        click(window->signaturesScreen()->skipButtonSigTab);
        waitForTree();
        ASSERT_FALSE(alerts.shown.empty());
        EXPECT_EQ(alerts.shown.back().title, "Standard scan completed");
    }

    // The scan runs to its tree; the end alert is answered.
    void waitForTree()
    {
        ASSERT_TRUE(pumpUntil(
            [&] { return !scanIsRunning && screen() == Screens::Tree && !controller->treeWorkRunning(); }, 300000))
            << "on " << screen();
        ASSERT_FALSE(controller->outlineModel().showsPlaceholder());

    }

    // The deleted files only, as the scan's end alert advises.
    void showDeleted()
    {
        click(window->treeScreen()->buttonTreeShowDeleted);
        ASSERT_TRUE(pumpUntil([&] { return !controller->treeWorkRunning(); }));
        ASSERT_FALSE(controller->outlineModel().showsPlaceholder());
    }

    // Everything marked with a click on the root's box, saved into the target folder; the
    // saved tree below it.
    SavedTree markAllAndSave(const std::string& picture)
    {
        QTreeView& outline = *window->treeScreen()->outlineViewData;
        clickCheckBox(outline, controller->outlineModel().index(0, TreeOutlineModel::Mark));
        return saveMarked(picture);
    }
    SavedTree saveMarked(const std::string& picture)
    {
        QTreeView& outline = *window->treeScreen()->outlineViewData;
        EXPECT_GT(controller->markedData, 0u);
        outline.expandAll();
        QCoreApplication::processEvents();
        if (!picture.empty())
            EXPECT_TRUE(hasDrawing(keepPicture(*window, picture)));
        alerts.shown.clear();
        panel.answers.push_back(target);
        click(window->treeScreen()->saveButton);
        EXPECT_TRUE(pumpUntil([&] {
            return panel.ended == panel.begun.size() && !controller->dataSaving().isSaving()
                && !window->windowSavingData()->isVisible() && !alerts.shown.empty()
                && alerts.shown.back().title != "Information";
        }, 120000)) << alerts.shown.size() << " alerts, panels " << panel.begun.size();
        if (alerts.shown.empty())
            return {};
        EXPECT_EQ(alerts.shown.back().title, "Saving Completed") << alerts.shown.back().text;
        fs::path root = fs::path(target);
        for (const auto& entry : fs::directory_iterator(target))
            if (entry.is_directory())
                root = entry.path();
        return savedTree(root);
    }

    LogCapture log;
    FakeSystemTree machine;
    LinuxMediaRegistry registry{machine.root()};
    LinuxMountTable mounts{machine.root()};
    FakeSleepInhibitors inhibitors;
    ScriptedFolderPanel panel;
    ScriptedSessionPanel sessionPanel;
    TempDir images, saveDir;
    std::unique_ptr<TestMount> mount;
    std::string target;
    std::string image, digest;
    std::unique_ptr<AttachedImage> attached;
};

// The files saved below a folder, by their bytes.
std::vector<std::vector<uint8_t>> savedFiles(const std::string& folder)
{
    std::vector<std::vector<uint8_t>> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            found.push_back(fileBytes(entry.path()));
    return found;
}

// A saved file that starts with the picture's bytes and is at most one sector longer: the
// photo method's lengths take up to a sector past a picture's end marker.
bool savedWithItsBytesFirst(const std::vector<std::vector<uint8_t>>& found, const std::vector<uint8_t>& p)
{
    return std::any_of(found.begin(), found.end(), [&](const std::vector<uint8_t>& f) {
        return f.size() >= p.size() && f.size() <= p.size() + 512 && std::equal(p.begin(), p.end(), f.begin());
    });
}

} // namespace

namespace {

// A mounted journaled HFS+ volume with live files and files deleted from it, which the
// journal's copies of the catalog still hold; the deleted ones by path.
SavedTree journaledVolume(const std::string& path)
{
    HfsImageBuilder b;
    b.setVolumeName("Road One").enableJournal().setFreeBlocks(64);
    auto docs = b.addFolder(HfsImageBuilder::root, "Docs");
    SavedTree deleted{{"Docs", {SavedEntry::Folder}}};
    auto file = [&](HfsImageBuilder::EntryId parent, const std::string& path, std::vector<uint8_t> data,
                    HfsFileOptions options = {}) {
        if (options.deleted)
            deleted[path] = savedFile(data);
        auto id = b.addFile(parent, path.substr(path.rfind('/') + 1), std::move(data), options);
        if (options.deleted)
            b.addJournalFormerCatalogLeaf(id);
        // Extents past the eighth come back from the journal's copy of the extents tree.
        if (options.deleted && options.dataFragments > 8)
            b.addJournalFormerExtentsLeaf(id, 0);
    };
    file(docs, "Docs/live.txt", pattern(12000, 1));
    file(HfsImageBuilder::root, "README", pattern(10, 4));
    file(docs, "Docs/report.txt", pattern(30000, 2), {.deleted = true});
    file(HfsImageBuilder::root, "scattered.bin", pattern(20 * 4096 - 10, 3), {.deleted = true, .dataFragments = 20});
    file(HfsImageBuilder::root, "beach.jpg", pattern(70000, 5), {.deleted = true});
    b.build(path);
    return deleted;
}

} // namespace

// Recover files, fast: on a journaled HFS+ volume the fast scan is the search for deleted
// files. They come back flagged, with their bytes; the live ones stay on the volume.
TEST_F(MainRoad, MountedHfsVolumeGivesBackItsDeletedFiles)
{
    if (target.empty())
        GTEST_SKIP() << mount->why();
    const std::string path = images.file("road-one.img");
    SavedTree deleted = journaledVolume(path);
    attach(path, {"ID_FS_TYPE=hfsplus"}, "/media/user/Road One");

    pick(window->mainScreen()->buttonRecoverFiles, window->recoverFilesScreen()->buttonRecoverFilesFast, "Road One");
    waitForTree();
    ASSERT_EQ(alerts.shown.back().title, "Deleted file scan completed");
    showDeleted();
    EXPECT_EQ(markAllAndSave("road-deleted-files-tree.png"), deleted);
}

// Recover files, advanced: the same volume through the signature screen, skipped, so the
// deleted-file scan runs alone.
TEST_F(MainRoad, AdvancedFileRecoveryFlagsTheDeletedFilesAndSavesThem)
{
    if (target.empty())
        GTEST_SKIP() << mount->why();
    const std::string path = images.file("road-two.img");
    SavedTree deleted = journaledVolume(path);
    attach(path, {"ID_FS_TYPE=hfsplus"}, "/media/user/Road One");

    pick(window->mainScreen()->buttonRecoverFiles, window->recoverFilesScreen()->buttonRecoverFilesAdvanced,
        "Road One");
    ASSERT_TRUE(reaches(Screens::Signatures));
    click(window->signaturesScreen()->skipButtonSigTab);
    waitForTree();
    showDeleted();
    const NewDir* root = controller->dirRootTemp;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->fileCount, 3u);
    for (const NewDir* child : NewDirStore::children(root))
        EXPECT_EQ(child->deleted, 1) << "every entry shown is flagged deleted";
    EXPECT_EQ(markAllAndSave("road-advanced-files-tree.png"), deleted);
}

// A session saved after the fast road, the program quit and started again, the session
// opened: what is saved from it is the same files, byte for byte.
TEST_F(MainRoad, ASessionOpenedAfterARestartSavesTheSameFiles)
{
    if (target.empty())
        GTEST_SKIP() << mount->why();
    const std::string path = images.file("road-six.img");
    SavedTree deleted = journaledVolume(path);
    attach(path, {"ID_FS_TYPE=hfsplus"}, "/media/user/Road One");
    const fs::path saves = target;
    target = (saves / "before").string();
    fs::create_directory(target);

    pick(window->mainScreen()->buttonRecoverFiles, window->recoverFilesScreen()->buttonRecoverFilesFast, "Road One");
    waitForTree();
    showDeleted();
    ASSERT_EQ(markAllAndSave(""), deleted);
    const std::string session = images.file("road.kvd");
    sessionPanel.answers.push_back(session);
    alerts.shown.clear();
    click(window->treeScreen()->saveScanButton);
    auto sessionWorkEnded = [&] {
        return !alerts.shown.empty() && !controller->sessionWorkRunning()
            && !window->windowSavingRecoverySession()->isVisible()
            && !window->windowLoadingRecoverySession()->isVisible();
    };
    ASSERT_TRUE(pumpUntil(sessionWorkEnded, 120000));
    ASSERT_EQ(alerts.shown.back().title, "Recovery Session File Saved") << alerts.shown.back().text;
    EXPECT_EQ(QuitRules::promptForScanInfoSaving(*controller), 1) << "quitting does not ask to save";

    endWork();
    start();
    sessionPanel.answers.push_back(session);
    alerts.shown.clear();
    window->menuItemOpenRecoverySession->trigger();
    ASSERT_TRUE(pumpUntil([&] { return sessionWorkEnded() && alerts.shown.back().title == "Recovery Session Opened"; },
        120000)) << (alerts.shown.empty() ? std::string("no alert") : alerts.shown.back().title);
    ASSERT_EQ(alerts.shown.size(), 1u) << alerts.shown.front().title << ": the drive is there";
    ASSERT_EQ(screen(), Screens::Tree);
    target = (saves / "after").string();
    fs::create_directory(target);
    EXPECT_EQ(saveMarked("road-session-opened-tree.png"), deleted);
}

namespace {

// A GPT disk with an HFS+ partition among others; its live files by path.
struct PartitionedDisk {
    std::string path;
    SavedTree files;
};

PartitionedDisk gptDisk(const std::string& path)
{
    HfsImageBuilder hfs;
    hfs.setVolumeName("Archive");
    auto photos = hfs.addFolder(HfsImageBuilder::root, "Photos");
    SavedTree files{{"Photos", {SavedEntry::Folder}}};
    auto add = [&](HfsImageBuilder::EntryId parent, const std::string& path, std::vector<uint8_t> data,
                   HfsFileOptions options = {}) {
        files[path] = savedFile(data);
        hfs.addFile(parent, path.substr(path.rfind('/') + 1), std::move(data), options);
    };
    add(photos, "Photos/one.jpg", pattern(40000, 11));
    add(photos, "Photos/two.jpg", pattern(9000, 12), {.dataFragments = 3});
    add(HfsImageBuilder::root, "notes.txt", pattern(700, 13));
    DiskImageBuilder d(PartitionScheme::Gpt, 65536);
    d.add({.kind = PartitionKind::Fat32, .sectors = 8192, .name = "EFI"});
    d.add({.kind = PartitionKind::Hfs, .sectors = 40960, .name = "Archive", .hfs = hfs});
    d.build(path);
    return {path, files};
}

} // namespace

// Recover partitions: an unmounted GPT disk, its partition list, the standard scan of its
// HFS+ partition, everything saved.
TEST_F(MainRoad, GptDiskPartitionListStandardScanSavesTheLiveFiles)
{
    if (target.empty())
        GTEST_SKIP() << mount->why();
    PartitionedDisk disk = gptDisk(images.file("gpt.img"));
    attach(disk.path, {"ID_PART_TABLE_TYPE=gpt"});

    pick(window->mainScreen()->buttonRecoverPartitionAndDrives,
        window->recoverPartitionsScreen()->buttonRecoverPartitionAndDrivesFast, "");
    ASSERT_TRUE(reaches(Screens::PTList));
    QTableView* partitions = window->ptListScreen()->tableViewPTList;
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "road-partition-list.png")));
    clickRow(partitions, "Archive");
    click(window->ptListScreen()->buttonPTListNext);
    standardScan();
    EXPECT_EQ(markAllAndSave("road-partition-tree.png"), disk.files);
}

// Recover partitions when the map was wiped: the search for lost volumes finds the HFS+
// volume, whose standard scan gives its files back.
TEST_F(MainRoad, WipedMapLostVolumeSearchFindsTheVolumeAndSavesItsFiles)
{
    if (target.empty())
        GTEST_SKIP() << mount->why();
    PartitionedDisk disk = gptDisk(images.file("wiped.img"));
    {
        // Both copies of the map go: the first 34 sectors and the last 33.
        std::fstream f(disk.path, std::ios::in | std::ios::out | std::ios::binary);
        std::vector<char> zeros(34 * 512, 0);
        f.write(zeros.data(), zeros.size());
        f.seekp(-33 * 512, std::ios::end);
        f.write(zeros.data(), 33 * 512);
    }
    attach(disk.path, {});

    pick(window->mainScreen()->buttonRecoverPartitionAndDrives,
        window->recoverPartitionsScreen()->buttonRecoverPartitionAndDrivesFast, "");
    ASSERT_TRUE(reaches(Screens::PTList));
    EXPECT_EQ(window->ptListScreen()->tableViewPTList->model()->rowCount(), 0);
    // A click on the box itself, not the middle of its row.
    window->ptListScreen()->buttonPTListCheckBoxScanForVolumes->click();
    click(window->ptListScreen()->buttonPTListNext);
    ASSERT_TRUE(reaches(Screens::PTScanList)) << screen();
    QTableView* found = window->ptScanListScreen()->tableViewScanPTList;
    ASSERT_EQ(found->model()->rowCount(), 1);
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "road-found-volumes.png")));
    clickRow(found, "");
    click(window->ptScanListScreen()->buttonPTScanListNext);
    standardScan();
    EXPECT_EQ(markAllAndSave("road-found-volume-tree.png"), disk.files);
}

// Recover photos from a whole disk: pictures planted in a disk without a file system, the
// whole-disk search with every file type marked. Each picture is saved with its exact bytes
// first; the photo method's lengths take up to one sector more than a picture's end marker, so
// whatever follows it is kept too.
TEST_F(MainRoad, WholeDiskPhotoSearchFindsEveryPlantedPicture)
{
    if (target.empty())
        GTEST_SKIP() << mount->why();
    const std::vector<std::vector<uint8_t>> pictures{StillImageFiles::jpeg(30000, 64, 48),
        StillImageFiles::png(20000), StillImageFiles::gif(9000), StillImageFiles::jpeg(70000, 320, 200),
        StillImageFiles::bmp(40, 30)};
    std::vector<uint8_t> disk(16 << 20, 0);
    uint64_t at = 1 << 20;
    for (const auto& p : pictures) {
        std::copy(p.begin(), p.end(), disk.begin() + at);
        at += (p.size() / 4096 + 3) * 4096;
    }
    const std::string path = images.write("photos.img", disk);
    attach(path, {});

    pick(window->mainScreen()->buttonRecoverPhotos, window->recoverPhotosScreen()->buttonRecoverPhotosAdvanced, "");
    ASSERT_TRUE(reaches(Screens::Signatures));
    click(window->signaturesScreen()->buttonSigSelectAll);
    click(window->signaturesScreen()->nextButtonSigTab);
    waitForTree();
    markAllAndSave("road-whole-disk-photos-tree.png");
    const std::vector<std::vector<uint8_t>> found = savedFiles(target);
    EXPECT_EQ(found.size(), pictures.size());
    for (const auto& p : pictures)
        EXPECT_TRUE(savedWithItsBytesFirst(found, p)) << "a picture of " << p.size() << " bytes";
}

// A FAT32 card with photos deleted from it and one whose directory entry is gone: the fast
// photo recovery of the mounted card runs the FAT recovery, which gives the deleted photos
// back whole, and the photo search of its free space, which finds the one without an entry.
TEST_F(MainRoad, FatCardGivesBackDeletedPhotosAndOneFoundInItsFreeSpace)
{
    if (target.empty())
        GTEST_SKIP() << mount->why();
    if (std::string missing = FatToolImage::missingTools(); !missing.empty())
        GTEST_SKIP() << "needs " << missing;
    const std::vector<uint8_t> beach = StillImageFiles::jpeg(30000, 64, 48), dog = StillImageFiles::png(20000),
                               kept = StillImageFiles::jpeg(9000), stray = StillImageFiles::gif(12000);
    FatToolImage card(images.file("card.img"), 32, 512, 1, 40 << 20);
    card.makeFolder("DCIM");
    card.copyFiles("DCIM", {{"BEACH.JPG", beach}, {"DOG.PNG", dog}, {"KEPT.JPG", kept}});
    card.deleteFile("DCIM/BEACH.JPG");
    card.deleteFile("DCIM/DOG.PNG");
    card.patch((36 << 20), stray);
    attach(card.path(), {"ID_FS_TYPE=vfat", "ID_FS_LABEL=CARD"}, "/media/user/CARD", "vfat");

    pick(window->mainScreen()->buttonRecoverPhotos, window->recoverPhotosScreen()->buttonRecoverPhotosFast, "CARD");
    ASSERT_TRUE(reaches(Screens::Signatures));
    click(window->signaturesScreen()->buttonSigSelectAll);
    click(window->signaturesScreen()->nextButtonSigTab);
    waitForTree();
    markAllAndSave("road-fat-card-tree.png");
    const std::vector<std::vector<uint8_t>> found = savedFiles(target);
    // The free-space search leaves the clusters of the files the FAT recovery found alone.
    EXPECT_EQ(found.size(), 4u);
    for (const auto* p : {&beach, &dog, &kept})
        EXPECT_NE(std::find(found.begin(), found.end(), *p), found.end())
            << "the photo of " << p->size() << " bytes, whole";
    EXPECT_TRUE(savedWithItsBytesFirst(found, stray)) << "the photo in the free space";
}
