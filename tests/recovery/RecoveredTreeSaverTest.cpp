// Saving a marked tree into a folder: the structure and every file's bytes, the names from
// the disk kept harmless, nothing overwritten or followed, failures counted and reported,
// a stop, a full target and the files handed to their user.
#include "FixtureFiles.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "LogCapture.h"
#include "RecordingController.h"
#include "RecoveredTreeSaver.h"
#include "SaveTestSupport.h"
#include "TempDir.h"
#include "TestMount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Ending = RecoveredTreeSaver::Ending;
using Extents = std::vector<std::pair<uint32_t, uint32_t>>;

// Runs one save with a fresh saver. Progress is asked for through a flag the saver is given, so
// the flag's address is passed just when there is a progress function; without one it is null and
// the callback must not run, since calling an empty std::function throws.
RecoveredTreeSaver::Report save(const DMedia& device, const NewDir* root, const fs::path& target,
    RecoveredTreeSaver::Settings settings = {}, const std::atomic<bool>* abortSaving = nullptr,
    std::function<void(uint64_t)> progress = {})
{
    static std::atomic<bool> alwaysRaised;
    alwaysRaised = true;
    RecoveredTreeSaver saver(
        {device, settings, {}, abortSaving, progress ? &alwaysRaised : nullptr, [&](uint64_t bytes) {
             // The flag is raised again before the test's function runs, so reports keep coming
             // even if the saver lowers it after each one.
             alwaysRaised = true;
             progress(bytes);
         }});
    return saver.saveDir(root, target.string());
}

std::vector<uint8_t> bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// ---- builder volumes and a real one ----

struct VolumeShape {
    uint32_t sectorSize;
    uint32_t blockSize;
    // The whole blocks of frag.bin in front of its 777-byte tail. The file is asked for in one
    // piece more than this: 3 blocks of 4,096 and the tail fill 4 blocks in 4 pieces.
    uint32_t fragments;
    // The most the saver reads at once, chosen apart from blockSize so that reads can be smaller
    // or larger than a block.
    size_t readBytes;
};

class SavedBuilderVolume : public ::testing::TestWithParam<VolumeShape> {};

// Builds an image, scans and post-processes it as a real volume would be, marks what is left and
// saves it. The expected tree is gathered while the image is built, so both come from the same
// data.
TEST_P(SavedBuilderVolume, GivesItsFoldersAndEveryFilesBytes)
{
    const VolumeShape shape = GetParam();
    HfsImageBuilder b;
    b.setSectorSize(shape.sectorSize).setBlockSize(shape.blockSize);
    std::map<std::string, std::vector<uint8_t>> files;
    // Adds a file to the image and to the expected tree. The name is what follows the last slash;
    // with no slash rfind gives npos, and npos + 1 wraps to 0, which takes the whole path. The
    // image has to get the data first, since the next line moves it away.
    auto file = [&](HfsImageBuilder::EntryId parent, const std::string& path, std::vector<uint8_t> data,
                    HfsFileOptions o = {}) {
        b.addFile(parent, path.substr(path.rfind('/') + 1), data, o);
        files["Root/" + path] = std::move(data);
    };
    auto docs = b.addFolder(HfsImageBuilder::root, "Docs");
    auto deep = b.addFolder(docs, "Tief \u00fcber");
    b.addFolder(HfsImageBuilder::root, "Empty");
    file(HfsImageBuilder::root, "hello.txt", bytes("hi\n"));
    file(docs, "Docs/big.bin", testBytes(300000, 3));
    file(docs, "Docs/frag.bin", testBytes(shape.fragments * shape.blockSize + 777, 9),
        {.dataFragments = shape.fragments + 1});
    // Only the 100 data bytes go into the expected tree, so the 3,000 bytes of the resource fork
    // may show neither in the saved file nor in savedData.
    file(deep, "Docs/Tief \u00fcber/r.dat", testBytes(100, 5), {.resource = testBytes(3000, 8)});
    // The sizes run from 1 to 14,301 bytes and are all odd, so no file ends on a sector edge and
    // each last read has to be cut.
    for (int i = 0; i < 12; ++i)
        file(deep, "Docs/Tief \u00fcber/n" + std::to_string(i), testBytes(size_t(i) * 1300 + 1, uint8_t(i)));
    // Added past the helper, so that no saved file is expected for it.
    b.addFile(HfsImageBuilder::root, "nothing", {});

    std::vector<uint8_t> image;
    b.build(image);
    ScannedImage scanned(std::move(image), shape.sectorSize);
    ASSERT_TRUE(scanned.scan());
    scanned.postProcess();
    // Marking waits for the post-processing, which still changes the tree.
    markAll(scanned.volume().dirRoot);

    TempDir target;
    RecoveredTreeSaver::Settings settings;
    settings.readBytes = shape.readBytes;
    uint64_t lastProgress = 0;
    RecoveredTreeSaver::Report report =
        save(scanned.volume(), scanned.volume().dirRoot, target.path(), settings, nullptr, [&](uint64_t bytes) {
            // Progress is a running total over all files, not a count per file: it has to grow
            // with each report and end at savedData.
            EXPECT_GT(bytes, lastProgress);
            lastProgress = bytes;
        });

    SavedTree want{{"Root", {SavedEntry::Folder}}, {"Root/Docs", {SavedEntry::Folder}},
        {"Root/Docs/Tief \u00fcber", {SavedEntry::Folder}}};
    uint64_t total = 0;
    for (const auto& [path, data] : files) {
        want[path] = savedFile(data);
        total += data.size();
    }
    EXPECT_EQ(savedTree(target.path()), want) << "the empty folder went with the post-processing; no file for size 0";
    EXPECT_EQ(report.ending, Ending::Completed);
    EXPECT_EQ(report.filesSaved, files.size());
    EXPECT_EQ(report.savedData, total);
    EXPECT_EQ(lastProgress, total);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_TRUE(scanned.controller().alerts().empty());
}

// The reads fall on both sides of the block size: in the second shape one read can span eight
// blocks, in the last a single block takes eight reads. The third has sectors of 4,096 bytes.
INSTANTIATE_TEST_SUITE_P(Shapes, SavedBuilderVolume,
    ::testing::Values(VolumeShape{512, 4096, 1, RecoveredTreeSaver::Settings{}.readBytes},
        VolumeShape{512, 512, 10, 4096}, VolumeShape{4096, 4096, 3, 8192}, VolumeShape{512, 8192, 12, 1024}));

TEST(SavedRealVolume, SmallVolumeGivesItsFiles)
{
    // The image is unpacked into a folder of its own, so it does not turn up in the saved tree
    // that is compared.
    TempDir dir;
    auto path = FixtureFiles::gunzip("hfsplus-small.img.gz", dir.path());
    ASSERT_FALSE(path.empty());
    ScannedImage scanned(path.string(), 512, "Apple_HFS");
    ASSERT_TRUE(scanned.scan());
    scanned.postProcess();
    markAll(scanned.volume().dirRoot);

    TempDir target;
    RecoveredTreeSaver::Report report = save(scanned.volume(), scanned.volume().dirRoot, target.path());
    std::vector<uint8_t> big(262144);
    // The content of big.bin is computed, not stored: byte i is 11 + 37 * i modulo 256, so 11, 48,
    // 85 and so on, wrapping to 14 at i = 7.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(11 + 37 * i);
    // link.txt is expected as an ordinary file whose bytes are the path it points to, not as a
    // link in the target. It is one of the six files counted below.
    SavedTree want{{"Root", {SavedEntry::Folder}}, {"Root/subdir", {SavedEntry::Folder}},
        {"Root/subdir/nested", {SavedEntry::Folder}}, {"Root/hello.txt", savedFile(bytes("hello hfsplus\n"))},
        {"Root/fox.txt", savedFile(bytes("The quick brown fox jumps over the lazy dog.\n"))},
        {"Root/big.bin", savedFile(big)}, {"Root/link.txt", savedFile(bytes("/subdir/a.txt"))},
        {"Root/subdir/a.txt", savedFile(bytes("inside subdir\n"))},
        {"Root/subdir/nested/deep.txt", savedFile(bytes("nested file content here\n"))}};
    EXPECT_EQ(savedTree(target.path()), want) << "empty.txt has no data and gets no file";
    EXPECT_EQ(report.ending, Ending::Completed);
    EXPECT_EQ(report.filesSaved, 6u);
}

// ---- trees made by hand ----

class TreeSaverTest : public ::testing::Test {
protected:
    // The device counts as present, so a failed read is the fault of one file. A test for a device
    // that has gone clears this list.
    void SetUp() override { controller.listPaths({HandVolume::kPath}); }
    // Counts and marks the whole tree before each save. Tests that unmark nodes or need an abort
    // flag do these steps themselves, because calling this would mark everything again.
    RecoveredTreeSaver::Report saveAll(RecoveredTreeSaver::Settings settings = {})
    {
        hand.counted();
        markAll(hand.root.get());
        return save(*hand.volume, hand.root.get(), target.path(), settings);
    }
    // The expected entry for a file, taken from the blocks the device holds at these extents and
    // cut to size.
    SavedEntry dataOf(const Extents& extents, uint64_t size) { return savedFile(hand.bytesOf(extents, size)); }

    RecordingController controller;
    HandVolume hand;
    TempDir target;
};

// The folder Root is used again in each round while the files get new names. The underscore goes
// before the last extension only, so x.tar.gz becomes x.tar_.gz and then x.tar__.gz; a name
// without an extension gets it at the end.
TEST_F(TreeSaverTest, SavingAgainNeverOverwrites)
{
    hand.file(hand.root.get(), u"a.jpg", 700, {{10, 2}});
    hand.file(hand.root.get(), u"x.tar.gz", 300, {{20, 1}});
    hand.file(hand.root.get(), u"README", 100, {{30, 1}});
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(saveAll().ending, Ending::Completed);
    SavedEntry a = dataOf({{10, 2}}, 700), x = dataOf({{20, 1}}, 300), readme = dataOf({{30, 1}}, 100);
    EXPECT_EQ(savedTree(target.path()),
        (SavedTree{{"Root", {SavedEntry::Folder}}, {"Root/a.jpg", a}, {"Root/a_.jpg", a}, {"Root/a__.jpg", a},
            {"Root/x.tar.gz", x}, {"Root/x.tar_.gz", x}, {"Root/x.tar__.gz", x}, {"Root/README", readme},
            {"Root/README_", readme}, {"Root/README__", readme}}));
}

TEST_F(TreeSaverTest, EqualNamesInOneFolderAllFindAName)
{
    // The file-types view gathers many files of one name into one folder.
    for (uint32_t i = 0; i < 40; ++i)
        hand.file(hand.root.get(), u"index.html", 10 + i, {{100 + i, 1}});
    RecoveredTreeSaver::Report report = saveAll();
    EXPECT_EQ(report.filesSaved, 40u);
    SavedTree saved = savedTree(target.path());
    // Forty files and Root. The count comes before the lookups, because operator[] would add an
    // entry for a name that is missing.
    EXPECT_EQ(saved.size(), 41u);
    EXPECT_EQ(saved["Root/index.html"], dataOf({{100, 1}}, 10));
    EXPECT_EQ(saved["Root/index_.html"], dataOf({{101, 1}}, 11));
    // Size and block tell the equal names apart: the last file, i = 39, has 49 bytes at block 139.
    // By then the name carries a number instead of a row of underscores.
    EXPECT_EQ(saved["Root/index_39.html"], dataOf({{139, 1}}, 49));
}

// Names that would leave the folder, mean the folder itself, be empty, end early or be too long
// each have to give one usable name directly below their parent.
TEST_F(TreeSaverTest, NamesFromTheDiskStayInTheirFolder)
{
    NewDir* r = hand.root.get();
    hand.file(r, u".", 10, {{1, 1}});
    hand.file(r, u"..", 11, {{2, 1}});
    hand.file(r, u"", 12, {{3, 1}});
    hand.file(r, u"a/b", 13, {{4, 1}});
    NewDir* nul = hand.file(r, u"n", 14, {{5, 1}});
    // The NUL is put into the node directly, as three counted UTF-16 units without a terminator.
    // The node owns its name array, so the old one is freed with delete[] and the length is set to
    // fit the new one.
    static char16_t withNul[] = u"x\0y";
    delete[] nul->fileNameChars;
    nul->fileNameChars = new char16_t[3]{withNul[0], withNul[1], withNul[2]};
    nul->fileNameLength = 3;
    // This name has 255 UTF-16 units, the most HFS+ allows, but takes 251 * 2 + 4 = 506 bytes in
    // UTF-8.
    hand.file(r, std::u16string(251, u'\u00e9') + u".jpg", 15, {{6, 1}});
    // The whole name has to become one folder, .._x_y, so that its child stays below Root too.
    NewDir* slashed = hand.folder(r, u"../x/y");
    hand.file(slashed, u"inside", 16, {{7, 1}});

    RecoveredTreeSaver::Report report = saveAll();
    EXPECT_EQ(report.ending, Ending::Completed);
    EXPECT_EQ(report.filesSaved, 7u);
    std::string cut;
    // 125 letters of two bytes and the extension make 254 bytes. One more letter would make 256,
    // past the usual limit of 255, so the cut falls between whole letters and keeps the extension.
    for (int i = 0; i < 125; ++i)
        cut += "\u00e9";
    EXPECT_EQ(savedTree(target.path()),
        (SavedTree{{"Root", {SavedEntry::Folder}}, {"Root/_.", dataOf({{1, 1}}, 10)},
            {"Root/_..", dataOf({{2, 1}}, 11)}, {"Root/Untitled", dataOf({{3, 1}}, 12)},
            {"Root/a_b", dataOf({{4, 1}}, 13)}, {"Root/x_y", dataOf({{5, 1}}, 14)},
            {"Root/" + cut + ".jpg", dataOf({{6, 1}}, 15)}, {"Root/.._x_y", {SavedEntry::Folder}},
            {"Root/.._x_y/inside", dataOf({{7, 1}}, 16)}}));
}

TEST_F(TreeSaverTest, SlashesBecomeColonsForAnHfsTarget)
{
    NewDir* folder = hand.folder(hand.root.get(), u"x/y");
    hand.file(folder, u"a/b.jpg", 20, {{1, 1}});
    RecoveredTreeSaver::Settings settings;
    // With this set a slash is written as a colon, which the Finder shows as a slash again.
    // Without it the slash becomes an underscore, as with a/b in the test above.
    settings.names.canSaveSlashes = true;
    saveAll(settings);
    EXPECT_EQ(savedTree(target.path()),
        (SavedTree{{"Root", {SavedEntry::Folder}}, {"Root/x:y", {SavedEntry::Folder}},
            {"Root/x:y/a:b.jpg", dataOf({{1, 1}}, 20)}}));
}

// Links already lie where a folder and a file would go. Both have to stay as they are, and the
// saved entries take the next free names, as they would beside ordinary files.
TEST_F(TreeSaverTest, PlantedLinksAreNeverFollowed)
{
    TempDir elsewhere;
    fs::create_directory(target.path() / "Root");
    fs::create_directory_symlink(elsewhere.path(), target.path() / "Root" / "Docs");
    // This link points to nothing yet. An open that followed it would create victim, and the check
    // that elsewhere is empty would fail.
    fs::create_symlink(elsewhere.path() / "victim", target.path() / "Root" / "a.jpg");
    NewDir* docs = hand.folder(hand.root.get(), u"Docs");
    hand.file(docs, u"inside.txt", 30, {{1, 1}});
    hand.file(hand.root.get(), u"a.jpg", 40, {{2, 1}});

    EXPECT_EQ(saveAll().ending, Ending::Completed);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_EQ(savedTree(target.path()),
        (SavedTree{{"Root", {SavedEntry::Folder}}, {"Root/Docs", {SavedEntry::Link}},
            {"Root/a.jpg", {SavedEntry::Link}}, {"Root/Docs_", {SavedEntry::Folder}},
            {"Root/Docs_/inside.txt", dataOf({{1, 1}}, 30)}, {"Root/a_.jpg", dataOf({{2, 1}}, 40)}}));

    // A file where the top folder goes: the tree takes the next name.
    TempDir second;
    {
        std::ofstream(second.path() / "Root") << "a file";
    }
    // The tree is still counted and marked from saveAll, so it can be saved directly into the
    // second folder.
    EXPECT_EQ(save(*hand.volume, hand.root.get(), second.path()).ending, Ending::Completed);
    EXPECT_TRUE(fs::is_directory(second.path() / "Root_" / "Docs"));
    EXPECT_EQ(fileBytes(second.path() / "Root"), bytes("a file"));
}

TEST_F(TreeSaverTest, UnmarkedEntriesAndEmptyFilesGetNothingAndEmptyFoldersAreMade)
{
    NewDir* kept = hand.folder(hand.root.get(), u"Kept");
    NewDir* skipped = hand.folder(hand.root.get(), u"Skipped");
    hand.file(kept, u"zero", 0, {});
    hand.file(kept, u"k", 50, {{1, 1}});
    NewDir* inSkipped = hand.file(skipped, u"s", 60, {{2, 1}});
    NewDir* loose = hand.file(hand.root.get(), u"loose", 70, {{3, 1}});
    hand.folder(hand.root.get(), u"Empty");
    hand.counted();
    markAll(hand.root.get());
    // Unmarking has to follow markAll, and the save is called directly because saveAll would mark
    // these nodes again.
    skipped->selected = inSkipped->selected = loose->selected = 0;
    save(*hand.volume, hand.root.get(), target.path());
    EXPECT_EQ(savedTree(target.path()),
        (SavedTree{{"Root", {SavedEntry::Folder}}, {"Root/Kept", {SavedEntry::Folder}},
            {"Root/Kept/k", dataOf({{1, 1}}, 50)}, {"Root/Empty", {SavedEntry::Folder}}}));

    // Kept and its file are still marked here, so this shows that the mark of the root alone
    // decides whether anything is made.
    hand.root->selected = 0;
    TempDir other;
    EXPECT_EQ(save(*hand.volume, hand.root.get(), other.path()).filesSaved, 0u);
    EXPECT_TRUE(fs::is_empty(other.path())) << "an unmarked root saves nothing";
}

TEST_F(TreeSaverTest, TheOneExtentOfACarvedFileIsCutToItsSize)
{
    // The extent holds 51,200 bytes, as when the end of a carved file is not known in blocks. The
    // size needs two blocks, the second of them only for its first 488 bytes.
    NewDir* carved = hand.file(hand.root.get(), u"carved.jpg", 1000, {{40, 100}});
    EXPECT_EQ(saveAll().ending, Ending::Completed);
    EXPECT_EQ(fs::file_size(target.path() / "Root" / "carved.jpg"), 1000u);
    EXPECT_EQ(savedTree(target.path())["Root/carved.jpg"], dataOf({{40, 2}}, 1000));
    EXPECT_EQ(carved->dataExtList->blockCount, 100u) << "the node is not changed";
}

TEST_F(TreeSaverTest, AFailedReadFailsOnlyItsFile)
{
    LogCapture log;
    NewDir* photos = hand.folder(hand.root.get(), u"Photos");
    hand.file(photos, u"a.jpg", 1024, {{10, 2}});
    hand.file(photos, u"b.jpg", 4096, {{20, 8}});
    hand.file(photos, u"c.jpg", 512, {{30, 1}});
    NewDir* older = hand.folder(photos, u"Older");
    hand.file(older, u"d.jpg", 600, {{40, 2}});
    hand.file(hand.root.get(), u"e.txt", 100, {{50, 1}});
    // b.jpg starts at sector 20, so this is its block 5, counted from 0. The five blocks before it
    // are the 2,560 bytes that stay in the saved file.
    hand.device.failSector(HandVolume::kPath, 25, 512);

    RecoveredTreeSaver::Report report = saveAll();
    EXPECT_EQ(report.ending, Ending::Completed);
    // a.jpg, c.jpg, d.jpg and e.txt count as saved. The partial b.jpg stays on disk but is listed
    // as a failure instead, and the files after it are still saved.
    EXPECT_EQ(report.filesSaved, 4u);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].path, "Root/Photos/b.jpg");
    EXPECT_EQ(report.failures[0].reason, "the read of its block 5 failed");
    EXPECT_EQ(savedTree(target.path()),
        (SavedTree{{"Root", {SavedEntry::Folder}}, {"Root/Photos", {SavedEntry::Folder}},
            {"Root/Photos/a.jpg", dataOf({{10, 2}}, 1024)}, {"Root/Photos/b.jpg", dataOf({{20, 5}}, 2560)},
            {"Root/Photos/c.jpg", dataOf({{30, 1}}, 512)}, {"Root/Photos/Older", {SavedEntry::Folder}},
            {"Root/Photos/Older/d.jpg", dataOf({{40, 2}}, 600)}, {"Root/e.txt", dataOf({{50, 1}}, 100)}}))
        << "b.jpg keeps the blocks before the failing one";
    // The log names the full path in the target, while the path in the report starts at Root.
    std::vector<std::string> lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                  "Could not save " + target.path().string()
                      + "/Root/Photos/b.jpg completely: the read of its block 5 failed"),
        lines.end());
    EXPECT_TRUE(controller.alerts().empty()) << "the device is still listed";
}

TEST_F(TreeSaverTest, ADeviceThatWentAwayEndsTheSave)
{
    hand.file(hand.root.get(), u"a", 512, {{10, 1}});
    hand.file(hand.root.get(), u"b", 512, {{20, 1}});
    hand.file(hand.root.get(), u"c", 512, {{30, 1}});
    hand.device.failSector(HandVolume::kPath, 20, 512);
    // Undoes the listing from SetUp. The same kind of read error now means that the device is
    // gone, which ends the whole save with one alert instead of failing one file.
    controller.listPaths({});
    RecoveredTreeSaver::Report report = saveAll();
    EXPECT_EQ(report.ending, Ending::DeviceGone);
    // Only a was finished: b met the error, and c must not even be created.
    EXPECT_EQ(report.filesSaved, 1u);
    ASSERT_EQ(controller.alerts().size(), 1u);
    EXPECT_EQ(controller.alerts()[0].title, "! Can not save files");
    EXPECT_FALSE(fs::exists(target.path() / "Root" / "c"));
}

TEST_F(TreeSaverTest, AStopLeavesTheFileInHandAsFarAsItWasWritten)
{
    hand.file(hand.root.get(), u"first", 512, {{1, 1}});
    hand.file(hand.root.get(), u"large", 64 * 512, {{100, 64}});
    hand.file(hand.root.get(), u"after", 512, {{2, 1}});
    hand.counted();
    markAll(hand.root.get());
    std::atomic<bool> abort{false};
    RecoveredTreeSaver::Settings settings;
    settings.readBytes = 4096;
    // The total is 512 after the first file, then 4,608 and 8,704 as large grows by reads of
    // 4,096. The last value reaches 512 + 8192 and raises the abort flag, so large stops at 8,192
    // bytes.
    RecoveredTreeSaver::Report report = save(*hand.volume, hand.root.get(), target.path(), settings, &abort,
        [&](uint64_t bytes) { abort = bytes >= 512 + 8192; });
    EXPECT_EQ(report.ending, Ending::Stopped);
    EXPECT_EQ(fs::file_size(target.path() / "Root" / "large"), 8192u);
    EXPECT_FALSE(fs::exists(target.path() / "Root" / "after"));
    // A file cut short by a stop is no failure, unlike one cut short by a read error.
    EXPECT_TRUE(report.failures.empty());
}

TEST_F(TreeSaverTest, AFullTargetEndsTheSave)
{
    // A file system of 64 KiB takes the 1 KiB file but not the one of 1 MiB. Where it cannot be
    // mounted, the test is skipped.
    auto mount = TestMount::tmpfs(64 * 1024);
    if (!mount->mounted())
        GTEST_SKIP() << mount->why();
    hand.file(hand.root.get(), u"small", 1024, {{1, 2}});
    hand.file(hand.root.get(), u"large", 1024 * 1024, {{10, 2048}});
    hand.file(hand.root.get(), u"after", 512, {{3, 1}});
    hand.counted();
    markAll(hand.root.get());
    RecoveredTreeSaver::Report report = save(*hand.volume, hand.root.get(), mount->path());
    EXPECT_EQ(report.ending, Ending::TargetFull);
    EXPECT_EQ(report.error, ENOSPC);
    EXPECT_EQ(report.errorPath, "Root/large");
    // The file that filled the target is named twice, as the place where the save ended and as a
    // failure. Nothing after it is tried.
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].path, "Root/large");
    EXPECT_EQ(report.filesSaved, 1u);
    EXPECT_FALSE(fs::exists(fs::path(mount->path()) / "Root" / "after"));
}

TEST_F(TreeSaverTest, WhatIsMadeGoesToTheOwnerGiven)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "handing files to another user needs root";
    // Root is made beforehand by the test's own user, so it shows that the new owner is given only
    // to what the saver makes.
    fs::create_directory(target.path() / "Root");
    fs::permissions(target.path() / "Root", fs::perms(0755));
    NewDir* docs = hand.folder(hand.root.get(), u"Docs");
    hand.file(docs, u"a", 100, {{1, 1}});
    hand.file(hand.root.get(), u"b", 100, {{2, 1}});
    RecoveredTreeSaver::Settings settings;
    settings.owner = RecoveredTreeSaver::Owner{4321, 8765};
    // A fixed umask makes the modes the same wherever the test runs: 0777 without 022 is 0755. The
    // old one is put back right after the save, as it holds for the whole process.
    mode_t umaskBefore = ::umask(022);
    saveAll(settings);
    ::umask(umaskBefore);
    auto ownerOf = [&](const char* path) {
        // Zeroed, so that a failed lstat, which does not end the test, compares defined values.
        // The mask below drops the file type and leaves the permission bits.
        struct stat st {};
        EXPECT_EQ(::lstat((target.path() / path).c_str(), &st), 0) << path;
        return std::tuple(st.st_uid, st.st_gid, st.st_mode & 07777);
    };
    EXPECT_EQ(ownerOf("Root"), std::tuple(0u, 0u, 0755u)) << "a folder already there stays as it was";
    EXPECT_EQ(ownerOf("Root/Docs"), std::tuple(4321u, 8765u, 0755u));
    EXPECT_EQ(ownerOf("Root/Docs/a"), std::tuple(4321u, 8765u, 0755u));
    EXPECT_EQ(ownerOf("Root/b"), std::tuple(4321u, 8765u, 0755u));
}

// A holds B and B holds A, so a save that did not remember the folders it had met would go down
// without end. A must appear once, with no second copy inside B.
TEST_F(TreeSaverTest, AFolderMetTwiceIsSavedOnce)
{
    NewDir* a = hand.folder(hand.root.get(), u"A");
    NewDir* b = hand.folder(a, u"B");
    hand.file(b, u"f", 100, {{1, 1}});
    // Counting and marking are done while the tree is still sound, which is why saveAll is not
    // used here and B's count is raised by hand below.
    hand.counted();
    markAll(hand.root.get());
    // A damaged tree: B also holds A, above it.
    NewDirStore::addChild(a, b);
    b->childrenCount += 1;
    RecoveredTreeSaver::Report report = save(*hand.volume, hand.root.get(), target.path());
    EXPECT_EQ(report.ending, Ending::Completed);
    EXPECT_EQ(savedTree(target.path()),
        (SavedTree{{"Root", {SavedEntry::Folder}}, {"Root/A", {SavedEntry::Folder}}, {"Root/A/B", {SavedEntry::Folder}},
            {"Root/A/B/f", dataOf({{1, 1}}, 100)}}));
    // Unlink the extra element again before the tree is freed.
    NewDirP* extra = b->childrenList->next;
    // B's list starts with the file f, and the second element is the added one. The tail and the
    // count have to go back with it. Only the list element is deleted: A itself still belongs to
    // the tree through the root.
    b->childrenList->next = nullptr;
    b->childrenListTail = b->childrenList;
    b->childrenArrayCount = 1;
    delete extra;
}

} // namespace
