// The scan threads end to end: a real volume and builder volumes scanned on a worker while
// the test pumps the main thread, with the recording raw search installed as the program
// installs the carving.
#include "FatScanSupport.h"
#include "FatToolImage.h"
#include "FixtureFiles.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "NewDirStore.h"
#include "RawSearch.h"
#include "ScanThreadRig.h"
#include "ScanThreads.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

ArrayRef options(std::initializer_list<Value> values)
{
    auto a = Array::make();
    for (const Value& v : values)
        a->addObject(v);
    return a;
}

// A nested array, so the signatures take up a single position in the options however many there
// are.
Value signatures()
{
    return options({"JPG"});
}

// The rig's raw search as the installed one, and a JPEG found by each loop.
class InstalledRawSearch {
public:
    // Declare it after the rig: it is then destroyed first, and the search is uninstalled before
    // the controller it points to goes away. The constructor sets duringLoop, so a test that wants
    // its own hook must assign it afterwards.
    explicit InstalledRawSearch(ScanThreadRig& rig)
    {
        rig.rawSearch()->duringLoop = [](Volume& v) { addCarvedJpeg(v, 40, 5000); };
        RawSearch::install(rig.rawSearch());
    }
    ~InstalledRawSearch() { RawSearch::install(nullptr); }
};

// A partition of an HFS+ volume that fills the image.
std::unique_ptr<ScanThreadRig> hfsPartitionRig(std::vector<uint8_t> image)
{
    // The size is read in a statement of its own, before the image is moved from. As arguments of
    // one call, the two could be evaluated in either order.
    DictRef record = ScanThreadRig::partition("Apple_HFS", image.size() / 512);
    return std::make_unique<ScanThreadRig>(record, std::move(image));
}

// A folder of deleted files counts as deleted.
const ScannedEntry carvedFolder{.folder = true, .deleted = true};
// 5000 bytes need ten 512-byte sectors, since nine hold only 4608; hence the extent of 10 from
// block 40.
const ScannedEntry carvedJpeg{.size = 5000, .extents = {{40, 10}}, .deleted = true};

// The calls from the start of the raw part on, with the post-processing's records.
const std::vector<std::string> rawPartAndEnd = {"rawScanStarted:", "setPauseThread:",
    "signatureSearchVolPhotoAndFileRecoveryMethodStartAt:", "invalidateTimer", "updateProgress: Rearranging tree...",
    "rawScanCompleted", "updateProgress: Removing empty tree...", "updateProgress: Rearranging tree (step 2)...",
    "updateProgress: Removing deleted tree...", "updateProgress: Fixing names...",
    "updateProgress: Optimizing Tree...", "updateProgress: Removing helper trees...",
    "updateProgress: Rearranging tree (done)...", "updateProgress: default [Tree Complete]"};

// The min keeps the start inside a list shorter than n, so a scan that stopped early shows up as a
// failed comparison and not as an invalid iterator.
std::vector<std::string> tail(const std::vector<std::string>& all, size_t n)
{
    return {all.end() - std::min(n, all.size()), all.end()};
}

TEST(ScanThreadsEndToEnd, SmallRealVolumeNormalScanThenRaw)
{
    VYN_NEEDS_SHARED_FIXTURES();
    TempDir dir;
    auto path = FixtureFiles::gunzip("hfsplus-small.img.gz", dir.path());
    ASSERT_FALSE(path.empty());
    std::vector<uint8_t> image = FixtureFiles::readAll(path);
    auto held = hfsPartitionRig(std::move(image));
    ScanThreadRig& rig = *held;
    InstalledRawSearch installed(rig);
    Volume& v = rig.volume();
    rig.run([&] { v.startMakingTree(options({"Normal Scan", Value::integer(1), signatures()})); });

    // Extents are cleared because the expected entries below give none; paths, sizes and flags are
    // what this test compares.
    ScannedTree tree = scannedTree(v.dirRoot);
    for (auto& [p, e] : tree)
        e.extents.clear();
    ScannedTree want;
    for (const auto& [p, size] : std::map<std::string, uint64_t>{{"hello.txt", 14}, {"fox.txt", 45}, {"empty.txt", 0},
             {"big.bin", 262144}, {"link.txt", 13}, {"subdir/a.txt", 14}, {"subdir/nested/deep.txt", 25}})
        want[p] = {.size = size};
    want["subdir"] = want["subdir/nested"] = {.folder = true};
    want["JPG Files"] = {.folder = true, .deleted = true};
    want["JPG Files/file1.jpg"] = {.size = 5000, .deleted = true};
    EXPECT_EQ(tree, want);

    // The header checks, the walk with its tick, the handshake, the loop, the end of the
    // tick, the post-processing and the final record, in this order.
    const std::vector<std::string> order = {"updateProgress: Checking Extents File ...",
        "updateProgress: Checking Extents File ... done", "updateProgress: Checking Catalog File ...", "setUpTimer", "updateProgress: default", "updateProgress:",
        "updateProgress: default", "invalidateTimer"};
    // invalidateTimer is expected twice, once as the last entry of order and again after the loop
    // in rawPartAndEnd. The whole list is compared, so an additional or repeated progress record
    // fails the test too.
    std::vector<std::string> expected = order;
    expected.insert(expected.end(), rawPartAndEnd.begin(), rawPartAndEnd.end());
    EXPECT_EQ(rig.messages(), expected);
    EXPECT_TRUE(rig.controller().alerts().empty());
}

TEST(ScanThreadsEndToEnd, BuilderVolumeGivesItsTreeAndWhatTheRawPartFound)
{
    HfsImageBuilder b;
    b.setVolumeName("Builder");
    auto docs = b.addFolder(HfsImageBuilder::root, "Docs");
    auto deep = b.addFolder(docs, "Deep");
    // Odd numbers go to Docs and even ones to Deep. Sizes run from 1 to 20301 bytes and are all
    // odd, so no file ends on a sector boundary.
    for (int i = 0; i < 30; ++i)
        b.addFile(i % 2 ? docs : deep, "f" + std::to_string(i), testBytes(size_t(i) * 700 + 1, uint8_t(i)));
    // An HFS+ catalog record has room for eight extents, so twelve fragments make the scan look up
    // the remainder in the extents overflow file.
    b.addFile(docs, "frag.bin", testBytes(80000, 7), {.dataFragments = 12});
    std::vector<uint8_t> image;
    HfsImageLayout layout = b.build(image);
    auto held = hfsPartitionRig(std::move(image));
    ScanThreadRig& rig = *held;
    InstalledRawSearch installed(rig);
    Volume& v = rig.volume();
    rig.run([&] { v.startMakingTree(options({"Normal Scan", Value::integer(1), signatures()})); });

    // Extents are kept in this comparison, so the scan has to find where the builder put each file
    // as well as its name and size.
    ScannedTree want = expectedTree(layout);
    want["JPG Files"] = carvedFolder;
    want["JPG Files/file1.jpg"] = carvedJpeg;
    EXPECT_EQ(scannedTree(v.dirRoot), want);
    // Just the raw part and what follows are compared; the messages of the walk before it are left
    // open.
    EXPECT_EQ(tail(rig.messages(), rawPartAndEnd.size()), rawPartAndEnd);
    EXPECT_EQ(rig.treeCompleteRecords(), 1);

    // The walk's record, never collected here, must not reach the controller after the end.
    v.myTimerFireMethod();
    EXPECT_TRUE(rig.endsWithTreeComplete());
}

TEST(ScanThreadsEndToEnd, AdvancedScanRunsItsStepsInOrder)
{
    HfsImageBuilder b;
    b.addFile(b.addFolder(HfsImageBuilder::root, "Docs"), "a.txt", testBytes(3000, 1));
    std::vector<uint8_t> image;
    HfsImageLayout layout = b.build(image);
    auto held = hfsPartitionRig(std::move(image));
    ScanThreadRig& rig = *held;
    // The search goes straight to ScanThreads below, so it is given its hook here and not
    // installed globally.
    rig.rawSearch()->duringLoop = [](Volume& v) { addCarvedJpeg(v, 40, 5000); };
    std::vector<std::string> steps;
    rig.run([&] {
        // Built directly, not through the Volume, to pass in the callback that collects step
        // names. The worker fills steps and the test reads it after run() has joined that thread,
        // so no lock is needed.
        ScanThreads threads(rig.volume(), rig.rawSearch(), [&](std::string_view s) { steps.emplace_back(s); });
        // The writer clears the pause after about 5 ms, so a short poll lets the scan resume soon
        // afterwards.
        threads.setPausePoll(1ms);
        threads.startMakingTree(options({"Advanced Scan", Value::integer(1), signatures()}));
    });
    EXPECT_EQ(steps,
        (std::vector<std::string>{"resetSigArraysAndBtreesAndOthers", "initializeVIB", "checkCatalogAndExtentsFile",
            "runSearches", "makeTree", "makeAdvTree", "rawScanStarted:",
            "signatureSearchVolPhotoAndFileRecoveryMethodStartAt:", "processDuplicateEntries"}));
    EXPECT_EQ(rig.volume().scanMode, "Advanced Scan");
    EXPECT_EQ(rig.volume().treeScanMode, 1);
    ScannedTree tree = scannedTree(rig.volume().dirRoot);
    EXPECT_TRUE(tree.count("Docs/a.txt") && tree.count("JPG Files/file1.jpg"));
}

// volumeScanOptions [1, 0] on a journaled volume: what the journal still holds of a deleted
// folder and its files comes back post-processed, the live files stay out.
TEST(ScanThreadsEndToEnd, JournaledVolumeDeletedFileScan)
{
    HfsImageBuilder b;
    b.enableJournal();
    b.addFile(HfsImageBuilder::root, "live.txt", testBytes(300, 1));
    auto old = b.addFolder(HfsImageBuilder::root, "Old", {.deleted = true});
    auto gone = b.addFile(old, "gone.bin", testBytes(9000, 2), {.deleted = true});
    // Both leaves are needed for the path: a catalog record names its parent by ID, so gone.bin
    // can be placed under "Old" only if the folder's own record is found as well.
    b.addJournalFormerCatalogLeaf(old).addJournalFormerCatalogLeaf(gone);
    std::vector<uint8_t> image;
    b.build(image);
    DictRef record = ScanThreadRig::mountedVolume("Apple_HFS", image.size());
    ScanThreadRig rig(record, std::move(image));
    Volume& v = rig.volume();
    rig.run([&] { v.scanForDeletedFiles(options({Value::integer(1), Value::integer(0)})); });

    ScannedTree tree = scannedTree(v.dirRoot);
    for (auto& [p, e] : tree)
        e.extents.clear();
    // Comparing the whole tree is what shows that live.txt stayed out.
    EXPECT_EQ(tree,
        (ScannedTree{{"Old", {.folder = true, .deleted = true}}, {"Old/gone.bin", {.size = 9000, .deleted = true}}}));
    EXPECT_EQ(v.treeScanMode, 1);
    EXPECT_TRUE(rig.endsWithTreeComplete());
}

TEST(ScanThreadsEndToEnd, DetachedWorkerHoldsTheVolumeUntilItEnds)
{
    // The image is all zeros and holds no file system, so the JPEG checked below comes from the
    // hook.
    ScanThreadRig rig(ScanThreadRig::wholeDisk(1 << 20), std::vector<uint8_t>(1 << 20, 0));
    InstalledRawSearch installed(rig);
    // Atomic because the worker stores it while the test thread reads it.
    std::atomic<NewDir*> root{nullptr};
    // Replaces the hook that InstalledRawSearch has just set, so it must come after that object.
    rig.rawSearch()->duringLoop = [&](Volume& v) {
        addCarvedJpeg(v, 40, 5000);
        root = v.dirRoot; // the views' tree, freed by the test
    };
    // Taken before releaseVolume() empties the rig's pointer; from then on rig.volume() must not
    // be called.
    std::weak_ptr<Volume> watched = rig.weakVolume();
    ScanThreads::detach(rig.releaseVolume(), &Volume::scanForDeletedFilesDisk, options({signatures(), Value::integer(1)}));
    // Two separate events are awaited: the worker letting go of the Volume, and the final record
    // being delivered by the pumping. Neither one implies the other has happened.
    EXPECT_TRUE(rig.pumpUntil([&] { return watched.expired() && rig.treeCompleteRecords() == 1; }));
    EXPECT_TRUE(rig.endsWithTreeComplete());
    ASSERT_NE(root.load(), nullptr);
    EXPECT_EQ(root.load()->deleted, 1);
    EXPECT_EQ(scannedTree(root).count("JPG Files/file1.jpg"), 1u);
    // The rig's destructor finds no Volume and frees nothing, so the tree that outlived it is
    // released here.
    NewDirStore::freeNDir(root);
}

TEST(ScanThreadsEndToEnd, FatVolumeGivesItsTreeAndWhatTheRawPartFound)
{
    // The image is made by external tools, so a machine without them skips the test and does not
    // fail it.
    if (std::string missing = FatToolImage::missingTools(); !missing.empty())
        GTEST_SKIP() << "needs " << missing;
    TempDir dir;
    FatToolImage fat(dir.file("fat.img"), 16, 512, 4, 16 << 20);
    fat.makeFolder("DOCS");
    fat.copyFile("DOCS/A.TXT", testBytes(3000, 3));
    std::vector<uint8_t> image = FixtureFiles::readAll(fat.path());
    DictRef record = ScanThreadRig::mountedVolume(fat.content(), image.size());
    ScanThreadRig rig(record, std::move(image));
    InstalledRawSearch installed(rig);
    Volume& v = rig.volume();
    rig.run([&] { v.scanForDeletedFiles(options({Value::integer(0), Value::integer(1), signatures(), Value::integer(1)})); });

    ScannedTree tree = scannedTree(v.dirRoot);
    EXPECT_EQ(tree.count(fatTreePath("DOCS/A.TXT")), 1u);
    EXPECT_EQ(tree.count("JPG Files/file1.jpg"), 1u);
    // A FAT volume takes the free-space loop, not the one the HFS+ tests expect. at(0) throws if
    // no loop ran, which fails the test cleanly.
    EXPECT_EQ(rig.rawSearch()->loops().at(0).name, "signatureSearchOnFreeSpaceOnFATVolumeStartAt:");
    EXPECT_TRUE(rig.controller().alerts().empty());
    // This path closes with a status text of its own, where the HFS+ lists end in "default", so
    // rawPartAndEnd cannot be reused here.
    EXPECT_EQ(rig.messages().back(), "updateProgress: Tree Completed ... [Tree Complete]");
}

} // namespace
