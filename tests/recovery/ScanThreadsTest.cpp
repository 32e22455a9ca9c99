// The scan threads by their options arrays: which steps run in which order, which carving
// loop is called and with what, and how each thread ends, also when stopped at any step.
#include "BigEndianBytes.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "LogCapture.h"
#include "NewDirStore.h"
#include "PreventSleep.h"
#include "ScanThreadRig.h"
#include "ScanThreads.h"
#include "ScanTreeNodes.h"
#include "ValuePrinter.h"

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;

namespace {

using Steps = std::vector<std::string>;

// The left operand comes in by value, so reset, hfsHeaders and the other named sequences stay
// unchanged however often they are extended. Both operands have to be Steps, which is why the
// tables wrap a literal list in Steps{...}.
Steps operator+(Steps a, const Steps& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// These constants initialise in order of definition, so a sequence has to stand below the ones it
// extends. Moved above reset, hfsHeaders would read a vector that is not yet constructed.
const Steps reset = {"resetSigArraysAndBtreesAndOthers"};
// Differs from treeHeaders in one name: the volume thread runs fillVIB where the tree thread runs
// initializeVIB.
const Steps hfsHeaders = reset + Steps{"fillVIB", "checkCatalogAndExtentsFile"};
// Expected after hfsHeaders when element 0 of the volume options is 1. A resumed scan and a volume
// with a damaged catalog header leave the whole group out, even though their options ask for it.
const Steps deletedFileScan = {"startMakingTreeDeletedFileScan", "getJournalSizeAndStart",
    "searchCatFragsForDeletedFiles", "freeBtreeNormalScanNDIRs", "searchJournalForExtraExtents", "rearrangeExtsFound:"};
const Steps treeHeaders = reset + Steps{"initializeVIB", "checkCatalogAndExtentsFile"};
const Steps normalTree = treeHeaders + Steps{"runSearches", "makeTree"};
// The last step of a thread that completes its tree; a sequence without it belongs to a thread
// that gives up.
const Steps post = {"processDuplicateEntries"};

// The loop name has to begin with signatureSearch, because the test tells from that prefix whether
// a carving loop is due. With both flags set, raw("signatureSearchStartAt:", true, true) yields
// populateBTreeSigArray, fillAllocationExt, rawScanStarted:, signatureSearchStartAt:, in that
// order.
Steps raw(const char* loop, bool catalogue = false, bool allocation = false)
{
    Steps s;
    if (catalogue)
        s.push_back("populateBTreeSigArray");
    if (allocation)
        s.push_back("fillAllocationExt");
    return s + Steps{"rawScanStarted:", loop};
}

// Under a volume or partition record, Blank is zeros with the content Apple_HFS, so the HFS branch
// is taken and finds no header. Fat and Other hold the same zeros and differ in the content string
// alone.
enum class Medium { Hfs, DamagedHfs, Blank, Fat, Other };
enum class Entry { Volume, Disk, Tree };

// One run and what it has to leave behind. Rows are filled by position and may stop early, so a
// new member belongs at the end and needs a default.
struct ThreadCase {
    const char* name;
    Medium medium;
    Entry entry;
    // The layout depends on the entry. Volume: deleted-file scan, search, signatures, method.
    // Disk: signatures, method. Tree: scan mode, search, signatures. A resumed scan appends the
    // position and then "auto". Method 1 is the photo method and 0 the catalogue method; the rows
    // with -1 expect no loop.
    std::vector<Value> options;
    Steps steps;
    // Compared with the volume's treeScanMode after a completed run. The rows expect 1 for an
    // advanced scan and for an HFS deleted-file scan that no search follows, and 0 otherwise.
    int treeScanMode = 0;
    // The message just before the post-processing starts, when the thread's own.
    std::optional<std::string> beforePost{};
    std::vector<std::string> alerts{};
    bool installed = true;
    // Switches the test to the other ending: the last message has to send the user back to the
    // partition list, and treeScanMode and beforePost are not looked at.
    bool givesUp = false;
};

// GoogleTest finds this by name when it prints a parameter; without it a failing case would be
// shown as a dump of the struct's bytes.
void PrintTo(const ThreadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Makes a new array per call, so cases share no mutable list. The two names and their order are
// repeated in the check of loop.signatures and have to change together with it.
Value sigs()
{
    auto a = Array::make();
    a->addObject("JPG");
    a->addObject("MOV");
    return a;
}

Value n(int64_t v)
{
    return Value::integer(v);
}

// Positions are unsigned 64-bit, unlike the flags and methods made by n(), which need -1.
Value position(uint64_t v)
{
    return Value::unsignedInteger(v);
}

// A small builder volume, made once; the damaged one's catalog header has an impossible
// node size.
const std::vector<uint8_t>& hfsImage(bool damaged)
{
    // Both images are built on the first call, whichever is asked for, and live as long as the
    // process. Callers get a reference to the shared bytes and have to copy them before writing.
    static const auto make = [](bool damage) {
        HfsImageBuilder b;
        b.setVolumeName("Threads");
        auto docs = b.addFolder(HfsImageBuilder::root, "Docs");
        b.addFile(docs, "a.txt", testBytes(3000, 1));
        b.addFile(HfsImageBuilder::root, "b.bin", testBytes(9000, 2));
        // The node size sits 18 bytes into the B-tree header record, which follows the 14-byte
        // node descriptor: 14 + 18 = 32. A valid size is a power of two of at least 512, so 100 is
        // refused.
        if (damage)
            b.damage().editNode(HfsTree::Catalog, HfsNodeRef::header(),
                [](std::span<uint8_t> node) { BigEndianBytes::put16(node, 32, 100); });
        std::vector<uint8_t> image;
        b.build(image);
        return image;
    };
    static const std::vector<uint8_t> plain = make(false), broken = make(true);
    return damaged ? broken : plain;
}

std::unique_ptr<ScanThreadRig> rigFor(Medium medium, Entry entry)
{
    // The conditional yields a copy of the shared image, so the rig owns its bytes. The other
    // media get 1 << 20 zero bytes, which is 2048 sectors of 512.
    std::vector<uint8_t> image = medium == Medium::Hfs || medium == Medium::DamagedHfs
        ? hfsImage(medium == Medium::DamagedHfs)
        : std::vector<uint8_t>(1 << 20, 0);
    const std::string content = medium == Medium::Fat ? "FAT16" : medium == Medium::Other ? "Linux" : "Apple_HFS";
    // The disk and volume records take the size in bytes, the partition record in sectors. This
    // has to come before the image is moved into the rig, after which its size can no longer be
    // relied on.
    DictRef record = entry == Entry::Disk ? ScanThreadRig::wholeDisk(image.size())
        : entry == Entry::Volume          ? ScanThreadRig::mountedVolume(content, image.size())
                                          : ScanThreadRig::partition(content, image.size() / 512);
    return std::make_unique<ScanThreadRig>(record, std::move(image));
}

// Runs the case's thread body on a worker with a short handshake poll; observer sees each
// step before it runs.
void runCase(ScanThreadRig& rig, const ThreadCase& c, ScanSteps::Observer observer)
{
    ArrayRef options = Array::make();
    for (const Value& v : c.options)
        options->addObject(v);
    // The lambda borrows the options and the case by reference and moves the observer out, so it
    // can be run once, and only while this frame is alive.
    rig.run([&] {
        ScanThreads threads(rig.volume(), c.installed ? rig.rawSearch() : nullptr, std::move(observer));
        threads.setPausePoll(1ms);
        switch (c.entry) {
        case Entry::Volume:
            return threads.scanForDeletedFiles(options);
        case Entry::Disk:
            return threads.scanForDeletedFilesDisk(options);
        case Entry::Tree:
            return threads.startMakingTree(options);
        }
    });
}

// The emptiness test has to come first, since back() on an empty vector is undefined and
// DiskEmptyOptions passes none. A last string other than "auto", such as the "photo" of
// HfsMethodMistyped, is no resume.
bool resumes(const ThreadCase& c)
{
    return !c.options.empty() && c.options.back().isString() && c.options.back().string() == "auto";
}

// The final record of each thread body.
DictRef finalRecord(const ThreadCase& c)
{
    const Value yes = Value::boolean(true);
    // The entry is tested before the medium: a tree scan of a FAT partition ends with this record,
    // not with the Stop Animation one of a FAT volume scan.
    if (c.entry == Entry::Tree)
        return Dict::make({{"Progress Status", "default"}, {"Tree Complete", yes}});
    if (c.entry == Entry::Disk)
        return Dict::make({{"Progress Status", "Tree Completed ..."}, {"Tree Complete", yes}, {"BarDoubleValue", n(0)}});
    if (c.medium == Medium::Fat)
        return Dict::make({{"Progress Status", "Tree Completed ..."}, {"Tree Complete", yes}, {"Stop Animation", yes}});
    return Dict::make({{"Progress Status", "Tree Completed ..."}, {"Tree Complete", yes}});
}

class ScanThreadsByOptions : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(ScanThreadsByOptions, RunTheirStepsAndLoopAndEndOnce)
{
    const ThreadCase& c = GetParam();
    LogCapture log;
    auto rig = rigFor(c.medium, c.entry);
    Volume& v = rig->volume();
    NewDir* restored = nullptr;
    if (resumes(c)) {
        // What the controller restores from the snapshot before it resumes.
        restored = ScanTreeNodes::makeRoot(v);
        restored->btree = nullptr; // the reset renews the index
    }
    bool sleepHeld = false;
    // Runs while the carving loop is active. It waits for a held inhibitor instead of sampling
    // once, so one that is taken shortly after the loop begins still counts.
    rig->rawSearch()->duringLoop = [&](Volume&) {
        sleepHeld = rig->inhibitors().waitUntil([](const auto& l) { return l.holding > 0; });
    };
    Steps steps;
    runCase(*rig, c, [&](std::string_view step) { steps.emplace_back(step); });

    EXPECT_EQ(steps, c.steps);
    const auto loops = rig->rawSearch()->loops();
    // A prefix test: rfind with position 0 can match at the start alone. FatRecoveryOnly has no
    // such step, so zero loops are expected and the checks in the for loop below are passed over.
    const bool loopExpected = std::any_of(c.steps.begin(), c.steps.end(),
        [](const std::string& s) { return s.rfind("signatureSearch", 0) == 0; });
    ASSERT_EQ(loops.size(), loopExpected ? 1u : 0u);
    // The position stands just before "auto": HfsResumed has six options, so index 4 gives 4711. A
    // fresh scan has to start at 0.
    const uint64_t resumeAt = resumes(c) ? c.options[c.options.size() - 2].number().uint64Value() : 0;
    for (const auto& loop : loops) {
        EXPECT_EQ(loop.position, resumeAt);
        EXPECT_EQ(loop.autoCrashRecovery, resumes(c));
        EXPECT_EQ(loop.signatures, (std::vector<std::string>{"JPG", "MOV"}));
        EXPECT_FALSE(loop.pauseThread) << "the loop starts after the controller cleared pauseThread";
        EXPECT_TRUE(loop.hasRoot);
        EXPECT_FALSE(loop.stopPreventingSleep);
        EXPECT_TRUE(sleepHeld) << "sleep prevention is held while the loop runs";
    }
    EXPECT_EQ(v.autoCrashRecovery, resumes(c));
    // Waits because the inhibitor may be released a little after the thread body has returned.
    EXPECT_TRUE(rig->inhibitors().waitUntil([](const auto& l) { return l.holding == 0; }));
    // The second half covers runs in which no inhibitor was ever made, where the flag need not
    // have been raised.
    EXPECT_TRUE(stopPreventingSleep || rig->inhibitors().log().made == 0) << "no prevention thread is left running";

    std::vector<std::string> alerts;
    for (const AlertRequest& a : rig->controller().alerts())
        alerts.push_back(a.title);
    EXPECT_EQ(alerts, c.alerts);
    // The controller learns from this argument whether the raw scan is a resumed one, so a fresh
    // scan has to pass an empty string.
    for (const auto& call : rig->controller().calls()) {
        if (call.name == "rawScanStarted:") {
            EXPECT_EQ(call.argument.string(), resumes(c) ? "auto" : "");
        }
    }

    const auto messages = rig->messages();
    if (c.givesUp) {
        // Fatal, because back() below needs at least one message.
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "destroyVolumeAndBackToPartList");
        EXPECT_EQ(rig->treeCompleteRecords(), 0);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "rawScanCompleted"), 0) << "no post-processing";
        return;
    }
    // Fatal, because the lines below read the last call's argument as a dictionary, which holds
    // only if the thread ended with its tree-complete record.
    ASSERT_TRUE(rig->endsWithTreeComplete());
    EXPECT_EQ(rig->treeCompleteRecords(), 1);
    EXPECT_EQ(rig->controller().calls().back().argument.dict()->items(), finalRecord(c)->items());
    EXPECT_EQ(v.treeScanMode, c.treeScanMode);
    ASSERT_NE(v.dirRoot, nullptr) << "every completed tree has a Root";
    if (restored) {
        EXPECT_EQ(v.dirRoot, restored) << "a resumed scan keeps the restored tree";
    }
    // A fresh disk scan marks its Root as deleted. A restored Root keeps the mark it had, and
    // volume and tree scans leave it at 0.
    EXPECT_EQ(v.dirRoot->deleted, c.entry == Entry::Disk && !restored ? 1 : 0);
    EXPECT_EQ(NewDirStore::fileNameOfDir(v.dirRoot), u"Root");
    // 2 is the catalog ID of the root folder in HFS+; the trees of FAT volumes and whole disks are
    // held to it too.
    EXPECT_EQ(v.dirRoot->fileID, 2u);
    // Without a value the order goes unchecked. An empty string demands that the post-processing
    // message be the very first one, as in NeitherHfsNorFat, where no earlier step reports
    // anything.
    if (c.beforePost) {
        auto at = std::find(messages.begin(), messages.end(), "updateProgress: Rearranging tree...");
        ASSERT_NE(at, messages.end());
        EXPECT_EQ(at == messages.begin() ? "" : *(at - 1), *c.beforePost);
    }
    if (!c.installed) {
        const auto lines = log.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Raw search: none is installed; the scan goes on without it"),
            lines.end());
    }
}

// Precedes post-processing when the deleted-file scan is the last work done. Once a search has
// been asked for, invalidateTimer takes this place, even if no method was chosen or no raw search
// is installed.
const std::string extraExtentsEnd = "updateProgress: Rearranging extra extents ...";

// The rows pin down where the threads differ. An HFS volume searches only if element 1 is exactly
// 1, while a FAT volume accepts any value but 0, so {1, 2, sigs, ...} gives no loop on the first
// and one on the second. Damaged HFS headers are survived by a volume scan and an advanced tree
// scan, but end a normal tree scan.
INSTANTIATE_TEST_SUITE_P(Options, ScanThreadsByOptions,
    ::testing::Values(
        // volumeScanOptions of an HFS+ volume.
        ThreadCase{"HfsDeletedFileScanOnly", Medium::Hfs, Entry::Volume, {n(1), n(0)},
            hfsHeaders + deletedFileScan + post, 1, extraExtentsEnd},
        ThreadCase{"HfsDeletedFileScanThenPhotoMethod", Medium::Hfs, Entry::Volume, {n(1), n(1), sigs(), n(1)},
            hfsHeaders + deletedFileScan + raw("signatureSearchOnFreeSpaceOnlyStartAt:", false, true) + post, 0,
            "invalidateTimer"},
        ThreadCase{"HfsPhotoMethodOnly", Medium::Hfs, Entry::Volume, {n(0), n(1), sigs(), n(1)},
            hfsHeaders + raw("signatureSearchOnFreeSpaceOnlyStartAt:", false, true) + post, 0, "invalidateTimer"},
        ThreadCase{"HfsCatalogueMethodOnly", Medium::Hfs, Entry::Volume, {n(0), n(1), sigs(), n(0)},
            hfsHeaders + raw("signatureSearchStartAt:", true, true) + post, 0, "invalidateTimer"},
        ThreadCase{"HfsNoMethodStillEndsTheTick", Medium::Hfs, Entry::Volume, {n(0), n(1), sigs(), n(-1)},
            hfsHeaders + post, 0, "invalidateTimer"},
        ThreadCase{"HfsSearchesOnlyWhenAskedWithOne", Medium::Hfs, Entry::Volume, {n(1), n(2), sigs(), n(1)},
            hfsHeaders + deletedFileScan + post, 1, extraExtentsEnd},
        ThreadCase{"HfsResumed", Medium::Hfs, Entry::Volume, {n(1), n(1), sigs(), n(1), position(4711), "auto"},
            hfsHeaders + raw("signatureSearchOnFreeSpaceOnlyStartAt:", false, true) + post, 0, "invalidateTimer"},
        ThreadCase{"HfsSignaturesMissing", Medium::Hfs, Entry::Volume, {n(1), n(1)},
            hfsHeaders + deletedFileScan + post, 1, extraExtentsEnd},
        ThreadCase{"HfsMethodMistyped", Medium::Hfs, Entry::Volume, {n(0), n(1), sigs(), "photo"},
            hfsHeaders + post, 0, "invalidateTimer"},
        ThreadCase{"HfsDamagedHeadersAlertThenSearch", Medium::DamagedHfs, Entry::Volume, {n(1), n(1), sigs(), n(1)},
            hfsHeaders + raw("signatureSearchOnFreeSpaceOnlyStartAt:", false, true) + post, 0, "invalidateTimer",
            {"!Volume corrupted"}},
        ThreadCase{"HfsWithoutRawSearch", Medium::Hfs, Entry::Volume, {n(0), n(1), sigs(), n(1)}, hfsHeaders + post,
            0, "invalidateTimer", {}, false},
        // volumeScanOptions of a FAT volume: element 0 is not looked at. The blank volume's
        // boot sector is refused, with an alert, and the thread goes on.
        ThreadCase{"FatPhotoMethod", Medium::Fat, Entry::Volume, {n(0), n(1), sigs(), n(1)},
            reset + Steps{"startFATFileSystemRecovery"} + raw("signatureSearchOnFreeSpaceOnFATVolumeStartAt:") + post, 0,
            "invalidateTimer", {"!Volume corrupted"}},
        ThreadCase{"FatCatalogueMethodSearchesWhenNotZero", Medium::Fat, Entry::Volume, {n(1), n(2), sigs(), n(0)},
            reset + Steps{"startFATFileSystemRecovery"} + raw("signatureSearchFATStartAt:", true) + post, 0,
            "invalidateTimer", {"!Volume corrupted"}},
        ThreadCase{"FatResumed", Medium::Fat, Entry::Volume, {n(0), n(1), sigs(), n(1), position(99), "auto"},
            reset + raw("signatureSearchOnFreeSpaceOnFATVolumeStartAt:") + post, 0, "invalidateTimer"},
        ThreadCase{"FatRecoveryOnly", Medium::Fat, Entry::Volume, {n(1), n(0)},
            reset + Steps{"startFATFileSystemRecovery"} + post, 0, std::nullopt, {"!Volume corrupted"}},
        ThreadCase{"NeitherHfsNorFat", Medium::Other, Entry::Volume, {n(1), n(1), sigs(), n(1)}, reset + post, 0, ""},
        // diskScanOptions.
        ThreadCase{"DiskPhotoMethod", Medium::Blank, Entry::Disk, {sigs(), n(1)},
            reset + raw("signatureSearchDiskPhotoMethodStartAt:") + post, 0, "invalidateTimer"},
        ThreadCase{"DiskCatalogueMethod", Medium::Blank, Entry::Disk, {sigs(), n(0)},
            reset + raw("signatureSearchDiskStartAt:", true) + post, 0, "invalidateTimer"},
        ThreadCase{"DiskNoMethod", Medium::Blank, Entry::Disk, {sigs(), n(-1)}, reset + post, 0, "invalidateTimer"},
        ThreadCase{"DiskResumed", Medium::Blank, Entry::Disk, {sigs(), n(1), position(12345), "auto"},
            reset + raw("signatureSearchDiskPhotoMethodStartAt:") + post, 0, "invalidateTimer"},
        ThreadCase{"DiskEmptyOptions", Medium::Blank, Entry::Disk, {}, reset + post, 0, "invalidateTimer"},
        // treeScanOptions.
        ThreadCase{"NormalTreeScanThenRaw", Medium::Hfs, Entry::Tree, {"Normal Scan", n(1), sigs()},
            normalTree + raw("signatureSearchVolPhotoAndFileRecoveryMethodStartAt:") + post, 0, "invalidateTimer"},
        ThreadCase{"NormalTreeScanOnly", Medium::Hfs, Entry::Tree, {"Normal Scan", n(0)}, normalTree + post},
        ThreadCase{"AdvancedTreeScan", Medium::Hfs, Entry::Tree, {"Advanced Scan", n(0)},
            normalTree + Steps{"makeAdvTree"} + post, 1},
        ThreadCase{"AdvancedWithoutHeaderSearchesAnyway", Medium::Blank, Entry::Tree, {"Advanced Scan", n(1), sigs()},
            reset + Steps{"initializeVIB", "makeAdvTree"} + raw("signatureSearchVolPhotoAndFileRecoveryMethodStartAt:")
                + post,
            1, "invalidateTimer"},
        ThreadCase{"AdvancedWithDamagedCatalog", Medium::DamagedHfs, Entry::Tree, {"Advanced Scan", n(0)},
            treeHeaders + Steps{"getCatalogExtFromVIB", "makeAdvTree"} + post, 1},
        ThreadCase{"NormalWithoutHeaderGivesUp", Medium::Blank, Entry::Tree, {"Normal Scan", n(1), sigs()},
            reset + Steps{"initializeVIB"}, 0, std::nullopt, {"!Can not process"}, true, true},
        ThreadCase{"NormalWithDamagedCatalogGivesUp", Medium::DamagedHfs, Entry::Tree, {"Normal Scan", n(1), sigs()},
            treeHeaders + Steps{"getCatalogExtFromVIB"}, 0, std::nullopt, {"!Can not process"}, true, true},
        ThreadCase{"TreeResumed", Medium::Hfs, Entry::Tree, {"Normal Scan", n(1), sigs(), position(77), "auto"},
            reset + raw("signatureSearchVolPhotoAndFileRecoveryMethodStartAt:") + post, 0, "invalidateTimer"},
        ThreadCase{"TreeOfFat", Medium::Fat, Entry::Tree, {"Normal Scan", n(1), sigs()},
            reset + Steps{"startFATFileSystemRecovery"}
                + raw("signatureSearchVolPhotoAndFileRecoveryMethodStartAt:") + post,
            0, "invalidateTimer", {"!Volume corrupted"}},
        ThreadCase{"TreeOfOtherContentHasARootForItsFinds", Medium::Other, Entry::Tree, {"Normal Scan", n(1), sigs()},
            reset + raw("signatureSearchVolPhotoAndFileRecoveryMethodStartAt:") + post, 0, "invalidateTimer"},
        ThreadCase{"TreeScanModeMistypedIsTheNormalScan", Medium::Hfs, Entry::Tree, {n(7), n(0)}, normalTree + post}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop request raised just before any one step: the thread runs on, post-processes and
// ends once, as it would have.
class ScanThreadsStopped : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(ScanThreadsStopped, EndOnceWhereverTheStopComes)
{
    const ThreadCase& c = GetParam();
    // A new rig per stop position, because the stop flag and the tree stay on the volume. The
    // HfsVolume case has 3 + 6 + 4 + 1 = 14 steps and so runs 14 times.
    for (size_t at = 0; at < c.steps.size(); ++at) {
        SCOPED_TRACE("stop before " + c.steps[at]);
        auto rig = rigFor(c.medium, c.entry);
        Steps steps;
        runCase(*rig, c, [&](std::string_view step) {
            steps.emplace_back(step);
            // Matches by name, so a step name has to be unique within a case for the stop to come
            // at one known place.
            if (step == c.steps[at])
                rig->volume().setStopTreeThread(true);
        });
        // The ending is read from the run itself, not from givesUp, which the rows of this suite
        // leave false even for NormalTreeGivingUp.
        const bool backToList = rig->messages().back() == "destroyVolumeAndBackToPartList";
        EXPECT_TRUE(backToList || rig->endsWithTreeComplete());
        EXPECT_EQ(rig->treeCompleteRecords(), backToList ? 0 : 1);
        if (!backToList) {
            EXPECT_EQ(steps.back(), "processDuplicateEntries") << "a stopped scan is post-processed";
            EXPECT_NE(rig->volume().dirRoot, nullptr);
        }
        EXPECT_TRUE(rig->inhibitors().waitUntil([](const auto& l) { return l.holding == 0; }));
    }
}

// Medium, entry, options and steps are all this suite uses, so the rows leave out the expected
// mode, message and alerts. The steps decide where stops are raised: one missing from a row would
// go untested without a failure.
INSTANTIATE_TEST_SUITE_P(EachThread, ScanThreadsStopped,
    ::testing::Values(
        ThreadCase{"HfsVolume", Medium::Hfs, Entry::Volume, {n(1), n(1), sigs(), n(0)},
            hfsHeaders + deletedFileScan + raw("signatureSearchStartAt:", true, true) + post},
        ThreadCase{"FatVolume", Medium::Fat, Entry::Volume, {n(0), n(1), sigs(), n(1)},
            reset + Steps{"startFATFileSystemRecovery"} + raw("signatureSearchOnFreeSpaceOnFATVolumeStartAt:") + post},
        ThreadCase{"Disk", Medium::Blank, Entry::Disk, {sigs(), n(0)},
            reset + raw("signatureSearchDiskStartAt:", true) + post},
        ThreadCase{"NormalTree", Medium::Hfs, Entry::Tree, {"Normal Scan", n(1), sigs()},
            normalTree + raw("signatureSearchVolPhotoAndFileRecoveryMethodStartAt:") + post},
        ThreadCase{"AdvancedTree", Medium::Hfs, Entry::Tree, {"Advanced Scan", n(1), sigs()},
            normalTree + Steps{"makeAdvTree"} + raw("signatureSearchVolPhotoAndFileRecoveryMethodStartAt:") + post},
        ThreadCase{"NormalTreeGivingUp", Medium::Blank, Entry::Tree, {"Normal Scan", n(1), sigs()},
            reset + Steps{"initializeVIB"}}),
    [](const auto& info) { return std::string(info.param.name); });

// stopPreventingSleep outlives a scan and is left raised by the first one. The second has to clear
// it again, or its sleep prevention would end at once and held would stay false.
TEST(ScanThreadsSleep, TwoScansInOneRunBothKeepTheMachineAwake)
{
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        auto rig = rigFor(Medium::Blank, Entry::Disk);
        bool held = false;
        rig->rawSearch()->duringLoop = [&](Volume&) {
            held = rig->inhibitors().waitUntil([](const auto& l) { return l.holding > 0; });
        };
        // The expected steps and the observer can be empty here, since runCase does not compare
        // steps and this test looks at the inhibitors alone.
        runCase(*rig, {"Disk", Medium::Blank, Entry::Disk, {sigs(), n(1)}, {}}, {});
        EXPECT_TRUE(held);
        EXPECT_TRUE(rig->inhibitors().waitUntil([](const auto& l) { return l.holding == 0; }));
    }
}

} // namespace
