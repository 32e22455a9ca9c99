/*
 * Checks the search that finds HFS+ volumes on a disk by their headers, on images with no usable
 * partition map. The fixture writes sparse images, starts the search on a worker thread and plays
 * the main thread itself: it pumps the work the search sends there and fires the tick that
 * collects progress. The worker fills the two arrays it was given and a recording controller keeps
 * the calls made to it; the tests compare both afterwards. Tests that must act in mid-search do so
 * in the controller's progress hook, which runs while the search waits.
 */
#include "CountedPosixDevice.h"
#include "DMedia.h"
#include "DevicePolicy.h"
#include "DiskImageBuilder.h"
#include "ExternalTool.h"
#include "LoopDevice.h"
#include "LostVolumeTestSupport.h"
#include "OpenDescriptors.h"
#include "PumpedDispatcher.h"
#include "StartThread.h"
#include "TempDir.h"
#include "ValuePrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace {

const Value yes = Value::boolean(true);

// The start counts in the disk's own sectors, of 512 or 4096 bytes. A destroyed primary header
// leaves the volume to be found through its alternate one.
struct VolumeAt {
    uint64_t start;
    std::string name;
    bool primaryDestroyed = false;
    uint32_t createDate = 0; // 0: one of its own
};

// Where a volume should be listed: its start, and the alternate header's sector when it is
// found through that one.
struct Found {
    uint64_t start;
    uint64_t alternateSector = 0;
    std::string name;
};

// The search's worker fills these same two arrays, so they are complete once the search has ended.
// The media is kept for checks made after that.
struct SearchRun {
    std::shared_ptr<DMedia> media;
    ArrayRef records = Array::make();
    ArrayRef rows = Array::make();
};

bool isTimeText(const std::string& s)
{
    // The whole text must match: "0:00:01:07" passes, "1:07" does not.
    return std::regex_match(s, std::regex(R"(\d+:\d\d:\d\d:\d\d)"));
}

class LostVolumeSearchTest : public ::testing::Test {
protected:
    // The setting is static and outlives the test, so TearDown switches it back for whatever runs
    // next in the process.
    void SetUp() override { DevicePolicy::setAcceptImageFiles(true); }
    void TearDown() override { DevicePolicy::setAcceptImageFiles(false); }

    // A sparse disk image of that many sectors with the volumes written at their sectors,
    // and no partition map.
    std::string disk(uint32_t sectorSize, uint64_t sectors, const std::vector<VolumeAt>& volumes,
        uint32_t blockSize = 4096, uint32_t totalBlocks = 256)
    {
        std::string path = dir.file("disk" + std::to_string(++disks) + ".img");
        std::ofstream(path, std::ios::binary).close();
        // Growing the empty file gives it its full size without writing data; sectors outside the
        // volumes read as zeros.
        std::filesystem::resize_file(path, sectors * sectorSize);
        // Volumes without a date of their own get 3,500,000,001, then 3,500,000,002 and so on, so
        // two of them share a creation date only when a test asks for it.
        uint32_t date = 3'500'000'000u;
        for (const VolumeAt& v : volumes) {
            HfsImageBuilder b = foundVolume(v.name, sectorSize, blockSize, v.createDate ? v.createDate : ++date, totalBlocks);
            if (v.primaryDestroyed)
                b.damage().destroyPrimaryHeader();
            b.build(path, v.start * sectorSize);
        }
        // A volume written past the end would have made the file grow, and the test would then
        // search a disk smaller than its image.
        EXPECT_EQ(std::filesystem::file_size(path), sectors * sectorSize) << "volumes inside the disk";
        return path;
    }

    // Runs the search on its own thread, as the controller starts it, with this test's
    // thread as the main thread; ticks as the controller's one-second loop would, as often
    // as it pumps, unless told not to.
    SearchRun search(const std::string& path, uint32_t sectorSize, uint64_t sectors, bool tick = true,
        const std::function<void(DMedia&)>& beforeStart = {})
    {
        SearchRun run;
        run.media = std::make_shared<DMedia>(path, sectorSize, sectors);
        run.media->volumeScanArray = Array::make();
        run.media->model = "Disk Model";
        // The hook is set before the worker starts, so the worker cannot run past it or race with
        // its assignment.
        if (beforeStart)
            beforeStart(*run.media);
        // The order matters: the records come first, the table rows second. Both are shared with
        // run, which is how the results come back.
        ArrayRef arguments = Array::make({run.records, run.rows});
        // Held jointly with the worker, as are the media and the arrays: if the deadline passes
        // first, a worker still running does not write into this function's dead locals.
        auto done = std::make_shared<std::atomic<bool>>(false);
        StartThread([media = run.media, arguments, done] {
            media->initializeForVolumeThoroughScan(arguments);
            done->store(true);
        });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done->load() && std::chrono::steady_clock::now() < deadline) {
            // The search waits for some of its calls to be carried out on the main thread, so
            // without pumping it would stall until the deadline. The short sleep keeps an idle
            // loop from spinning.
            if (main.pump() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (tick)
                run.media->myTimerFireMethod();
        }
        EXPECT_TRUE(done->load()) << "the search ended";
        return run;
    }

    static std::vector<Found> listed(const SearchRun& run)
    {
        std::vector<Found> out;
        for (const Value& v : run.records->items()) {
            DictRef r = v.dict();
            out.push_back({r->uint64ForKey("Volume Start"), r->uint64ForKey("WhetherAlternateSector"),
                r->stringForKey("Volume Name")});
        }
        return out;
    }

    // Destruction runs in reverse order: the dispatcher goes first, then the controller, and the
    // directory with the images last.
    TempDir dir;
    int disks = 0;
    HookedSearchController controller;
    PumpedDispatcher main;
};

// Comparing vectors of Found needs this; it stands in the type's own namespace so that the lookup
// from inside the library finds it, as it does PrintTo below.
bool operator==(const Found& a, const Found& b)
{
    return a.start == b.start && a.alternateSector == b.alternateSector && a.name == b.name;
}

void PrintTo(const Found& f, std::ostream* os)
{
    *os << f.name << " at " << f.start << " (alternate " << f.alternateSector << ")";
}

struct DiskCase {
    const char* name;
    uint32_t sectorSize;
    uint32_t blockSize;
    uint64_t sectors;
    std::vector<VolumeAt> volumes;
    std::vector<Found> expected; // in the order found
};

void PrintTo(const DiskCase& c, std::ostream* os)
{
    *os << c.name;
}

class LostVolumeSearchDisks : public LostVolumeSearchTest, public ::testing::WithParamInterface<DiskCase> {};

// Volumes of 256 blocks: of 4096 bytes, 2048 sectors of 512 bytes or 256 of 4096.
TEST_P(LostVolumeSearchDisks, EachVolumeIsListedOnceAtItsStart)
{
    const DiskCase& c = GetParam();
    std::string path = disk(c.sectorSize, c.sectors, c.volumes, c.blockSize);
    SearchRun run = search(path, c.sectorSize, c.sectors);
    EXPECT_EQ(listed(run), c.expected);
    // Stops here on a wrong count, since the loop indexes the rows by the expected list.
    ASSERT_EQ(run.rows->count(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        DictRef row = run.rows->objectAtIndex(i).dict();
        EXPECT_EQ(row->stringForKey("Found Column"), "Volume Found @ Sector: " + std::to_string(c.expected[i].start));
        EXPECT_EQ(itemsOf(row->objectForKey("Validity Column").array()), (std::vector<Value>{Value::integer(100), "Valid"}));
        DictRef record = run.records->objectAtIndex(i).dict();
        // 256 blocks of 4096 bytes are 2048 sectors of 512 or 256 sectors of 4096; 256 blocks of
        // 512 bytes are 256 sectors of 512.
        EXPECT_EQ(record->uint64ForKey("Volume Size In Sectors"), 256u * c.blockSize / c.sectorSize);
        EXPECT_EQ(record->objectForKey("Volume Validity"), Value::integer(100));
    }
    EXPECT_TRUE(controller.alerts().empty());
}

// The alternate header begins 1024 bytes before the volume's end. In 2048 sectors of 512 bytes
// that is sector 2046; in 256 sectors of 4096 bytes it lies inside the last one, 255, so "Three"
// is found at 2744 + 255 = 2999, the disk's last sector. The cases ending at the last sector check
// that the search does not stop short: 1001 + 2048 = 3049 sectors, and 1003 + 256 = 1259. The two
// copies show that an equal name and date do not make one volume.
INSTANTIATE_TEST_SUITE_P(Disks, LostVolumeSearchDisks,
    ::testing::Values(
        DiskCase{"Sectors512", 512, 4096, 20000,
            {{3001, "One"}, {9003, "Two", true}, {15007, "Three"}},
            {{3001, 0, "One"}, {9003, 9003 + 2046, "Two"}, {15007, 0, "Three"}}},
        DiskCase{"Sectors4096", 4096, 4096, 3000,
            {{301, "One"}, {1203, "Two", true}, {2744, "Three", true}},
            {{301, 0, "One"}, {1203, 1203 + 255, "Two"}, {2744, 2999, "Three"}}},
        DiskCase{"TwoCopiesWithOneCreationDate", 512, 4096, 12000,
            {{2001, "Copy", false, 3'000'000'000u}, {7003, "Copy", false, 3'000'000'000u}},
            {{2001, 0, "Copy"}, {7003, 0, "Copy"}}},
        DiskCase{"EndingAtTheDisksLastSector", 512, 4096, 1001 + 2048, {{1001, "End"}}, {{1001, 0, "End"}}},
        DiskCase{"EndingAtTheDisksLastSectorWithoutItsPrimary", 512, 4096, 1001 + 2048, {{1001, "End", true}},
            {{1001, 1001 + 2046, "End"}}},
        DiskCase{"AtTheDisksFirstSectorWithoutItsPrimary", 512, 4096, 5000, {{0, "First", true}},
            {{0, 2046, "First"}}},
        DiskCase{"OneSectorABlock", 512, 512, 1000 + 256 + 3, {{1003, "Small"}}, {{1003, 0, "Small"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LostVolumeSearchTest, VolumesOfAWipedPartitionMapAreFoundAtTheirPartitions)
{
    if (!ExternalTool::available("sgdisk"))
        GTEST_SKIP() << "sgdisk (gdisk) is needed";
    std::string path = dir.file("gpt.img");
    DiskImageBuilder d(PartitionScheme::Gpt, 40960);
    d.add({.kind = PartitionKind::Hfs, .sectors = 12288, .name = "A", .hfs = foundVolume("Alpha")});
    d.add({.kind = PartitionKind::HfsX, .sectors = 16384, .name = "B", .hfs = foundVolume("Beta")});
    DiskImageLayout layout = d.build(path);
    {
        // Opened for reading and writing, because writing alone would truncate the image. The
        // enclosing block closes the stream, so the zeros are in the file before the search reads
        // it.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        // The first 34 sectors hold the protective MBR, the header and 32 sectors of entries; the
        // last 33, from sector 40927 on, hold the backup entries and header. With both gone, only
        // the volumes' own headers tell where they are.
        std::vector<char> zeros(34 * 512, 0);
        f.write(zeros.data(), std::streamsize(zeros.size()));
        f.seekp(std::streamoff((40960 - 33) * 512));
        f.write(zeros.data(), 33 * 512);
    }
    SearchRun run = search(path, 512, 40960);
    EXPECT_EQ(listed(run), (std::vector<Found>{{layout.partitions[0].start, 0, "Alpha"}, {layout.partitions[1].start, 0, "Beta"}}));
}

// The records that are not the tick's or a verification's remaining time, as short names.
std::vector<std::string> outline(const std::vector<RecordingController::Call>& calls)
{
    std::vector<std::string> out;
    for (const auto& c : calls) {
        if (c.name != "updateVolumeScanProgress:") {
            out.push_back(c.name);
            continue;
        }
        DictRef d = c.argument.dict();
        // How many tick records there are depends on timing, so they would make the outline differ
        // from run to run. A tick's record has exactly two keys; the opening "BarDoubleValue=0"
        // has one and stays in.
        if (d->contains("Time Remaining For SubTask") || (d->count() == 2 && d->contains("BarDoubleValue")))
            continue;
        std::string keys;
        for (const auto& [key, value] : d->items())
            keys += (keys.empty() ? "" : "+") + key + "=" + value.description();
        out.push_back(keys);
    }
    return out;
}

TEST_F(LostVolumeSearchTest, ProgressRecordsTellTheSearchesCourse)
{
    // One volume, found through its primary header; its alternate placement (the header
    // read as an alternate) holds nothing and is verified without a row.
    std::string path = disk(512, 6000, {{3001, "One"}});
    SearchRun run = search(path, 512, 6000);
    // A run is 63 sectors, rounded up: 6000 sectors give 96 runs, of which 95 cover 5985 sectors
    // and the last one 15.
    uint64_t runs = (6000 + 62) / 63;
    // The first pair of animation records belongs to the volume that is found, the second to the
    // alternate placement, which is verified without adding to "Volumes Found". The timer is set
    // up before the first of them and invalidated after "Scan Complete".
    EXPECT_EQ(outline(controller.calls()),
        (std::vector<std::string>{"BarMaxValue=" + std::to_string(runs), "BarDoubleValue=0", "TimeRemaining=",
            "setUpTimerForDMedia", "Progress Status=1+Start Animation=1", "Stop Animation=1", "Volumes Found=1",
            "Progress Status=1+Start Animation=1", "Stop Animation=1", "Scan Complete=1", "invalidateTimer"}));

    uint64_t lastRun = 0;
    int ticks = 0;
    for (const DictRef& d : controller.volumeScanRecords()) {
        if (d->count() != 2 || !d->contains("BarDoubleValue"))
            continue;
        ++ticks;
        uint64_t r = d->uint64ForKey("BarDoubleValue");
        // Strictly greater: a tick that finds nothing new must send nothing, not repeat the last
        // record.
        EXPECT_GT(r, lastRun) << "each tick shows a later run";
        EXPECT_LE(r, runs);
        EXPECT_TRUE(isTimeText(d->stringForKey("TimeRemaining")));
        lastRun = r;
    }
    EXPECT_GE(ticks, 1);
    EXPECT_FALSE(run.media->timerFireMethodCanRun()) << "the last tick collected what was ready";
    ASSERT_EQ(run.rows->count(), 1u);
    EXPECT_EQ(run.records->objectAtIndex(0).dict()->stringForKey("Model"), "Disk Model");
}

TEST_F(LostVolumeSearchTest, RunsCoverTheWholeDiskTheLastOneShort)
{
    // 1000 sectors are 15 full runs and one of 55; 945 are exactly 15, with no empty run after
    // them; 62 are one short run; an empty disk has none but still completes.
    for (auto [sectors, runs] : {std::pair<uint64_t, uint64_t>{1000, 16}, {945, 15}, {62, 1}, {0, 0}}) {
        controller.clear();
        SearchRun run = search(disk(512, sectors, {}), 512, sectors);
        std::vector<DictRef> shown = controller.volumeScanRecords();
        // Even without a run there are the maximum, the zero position, the empty remaining time
        // and "Scan Complete".
        ASSERT_GE(shown.size(), 4u);
        EXPECT_EQ(shown.front()->objectForKey("BarMaxValue"), Value::unsignedInteger(runs)) << sectors;
        EXPECT_EQ(shown.back()->objectForKey("Scan Complete"), yes);
        EXPECT_TRUE(run.rows->empty() && run.records->empty());
    }
}

TEST_F(LostVolumeSearchTest, ProgressTheTickHasNotCollectedIsDroppedNotQueued)
{
    // Looked at while the worker waits on "Volumes Found", many runs after the first.
    std::vector<std::string> seen;
    SearchRun run = search(disk(512, 6000, {{3001, "One"}}), 512, 6000, false, [&](DMedia& media) {
        controller.onVolumeScanProgress = [&](const DictRef& d) {
            // The tick fired below calls the controller directly and so enters this hook again;
            // its record has no "Volumes Found" and returns here, which keeps the hook from
            // recursing.
            if (!d->contains("Volumes Found"))
                return;
            seen.push_back(media.timerFireMethodCanRun() ? "ready" : "not ready");
            // Read before the tick, which takes the waiting record away.
            DictRef waiting = media.dataUpdate();
            seen.push_back(waiting ? waiting->objectForKey("BarDoubleValue").description() : "none");
            size_t before = controller.volumeScanRecords().size();
            media.myTimerFireMethod();
            seen.push_back(std::to_string(controller.volumeScanRecords().size() - before));
            seen.push_back(media.timerFireMethodCanRun() ? "ready" : "not ready");
        };
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"ready", "1", "1", "not ready"})) << "the first run's, shown once";
}

TEST_F(LostVolumeSearchTest, NoRunProgressReachesTheControllerAfterScanComplete)
{
    SearchRun run = search(disk(512, 6000, {}), 512, 6000, false);
    // No tick ran during this search, so a progress record was left waiting until the end. Had it
    // stayed, a late tick would show it after "Scan Complete".
    EXPECT_FALSE(run.media->timerFireMethodCanRun()) << "the waiting record was withdrawn";
    controller.clear();
    run.media->myTimerFireMethod();
    EXPECT_TRUE(controller.volumeScanRecords().empty());
}

TEST_F(LostVolumeSearchTest, StopMidwayEndsWithWhatWasFound)
{
    std::string path = disk(512, 20000, {{3001, "One"}, {9003, "Two"}, {15007, "Three"}});
    SearchRun run = search(path, 512, 20000, true, [&](DMedia& media) {
        controller.onVolumeScanProgress = [&media](const DictRef& d) {
            // The worker is waiting on this very record, so the stop is set before it reads on:
            // the first volume is kept and those at 9003 and 15007 are not reached.
            if (d->contains("Volumes Found"))
                media.setAbortVolumeScan(true);
        };
    });
    EXPECT_EQ(listed(run), (std::vector<Found>{{3001, 0, "One"}}));
    EXPECT_EQ(run.rows->count(), 1u);
    std::vector<std::string> names = controller.callNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names.back(), "invalidateTimer");
    EXPECT_EQ(controller.volumeScanRecords().back()->objectForKey("Scan Complete"), yes);
}

// However the search ends, it held one descriptor of its disk while it ran and none after.
TEST_F(LostVolumeSearchTest, ReadsThroughOneDescriptorClosedOnEveryWayOut)
{
    struct WayOut {
        const char* name;
        uint64_t sectors;
        bool stop = false;
        bool missing = false;
    };
    // The unopenable disk comes last, because the alerts checked after the loop are those left by
    // the final pass. Its 126 sectors make two runs of 63, hence two alerts.
    for (const WayOut& w : {WayOut{"to the end", 20000}, WayOut{"stopped", 20000, true}, WayOut{"no run", 0},
             WayOut{"the disk cannot be opened", 126, false, true}}) {
        SCOPED_TRACE(w.name);
        controller.clear();
        std::string path = w.missing ? dir.file("missing.img")
                                     : disk(512, w.sectors, w.sectors ? std::vector<VolumeAt>{{3001, "One"}, {9003, "Two"}}
                                                                      : std::vector<VolumeAt>{});
        CountedPosixDevice counted;
        // Stays -1 if the hook never sees "BarMaxValue", so a search that shows nothing is not
        // taken for one that held no descriptor.
        int heldWhileRunning = -1;
        SearchRun run = search(path, 512, w.sectors, true, [&](DMedia& media) {
            controller.onVolumeScanProgress = [&](const DictRef& d) {
                if (d->contains("BarMaxValue"))
                    heldWhileRunning = OpenDescriptors::on(path);
                if (w.stop && d->contains("Volumes Found"))
                    media.setAbortVolumeScan(true);
            };
        });
        EXPECT_EQ(heldWhileRunning, w.missing ? 0 : 1);
        EXPECT_EQ(OpenDescriptors::on(path), 0);
        EXPECT_EQ(counted.opens(), 1) << "the disk is opened once, by the search";
        // Stopped at the first find gives one row; a full pass gives two; no sectors or no disk
        // gives none.
        EXPECT_EQ(run.rows->count(), w.stop ? 1u : w.sectors && !w.missing ? 2u : 0u);
    }
    EXPECT_EQ(controller.alerts().size(), 2u) << "as without a session, each run's read tells that the open failed";
    EXPECT_EQ(controller.alerts()[0].title, "! Could not open drive");
}

TEST_F(LostVolumeSearchTest, FindsAndTellsWhatItDoesWithoutTheSession)
{
    std::string path = disk(512, 20000, {{3001, "One"}, {9003, "Two", true}, {15007, "Three"}});
    SearchRun held = search(path, 512, 20000);
    std::vector<std::string> toldHeld = outline(controller.calls());
    controller.clear();
    CountedPosixDevice reopening(CountedPosixDevice::ReopenEachRead);
    SearchRun reopened = search(path, 512, 20000);
    // 20000 sectors are 318 runs, and verifying the volumes takes further reads, so opening for
    // each read must exceed 318.
    EXPECT_GT(reopening.opens(), 318) << "each read opened the disk";
    EXPECT_EQ(outline(controller.calls()), toldHeld);
    ASSERT_EQ(held.records->count(), 3u);
    // The two searches filled separate arrays, so this compares their contents.
    EXPECT_EQ(Value(held.records), Value(reopened.records));
    EXPECT_EQ(Value(held.rows), Value(reopened.rows));
}

// Detached between two reads, the disk no longer answers: the search tells that it is gone
// and never reads the disk that took its name.
TEST_F(LostVolumeSearchTest, OnALoopDeviceUnpluggedMidwayItTellsTheDiskIsGoneAndReadsNoOther)
{
    if (std::string why = LoopDevice::whyUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    LoopDevice first(disk(512, 20000, {{3001, "One"}, {15007, "Three"}}), LoopDevice::DirectIo);
    LoopDevice second(disk(512, 20000, {{3001, "Other One"}, {9003, "Other Two"}, {15007, "Other Three"}}),
        LoopDevice::DirectIo);
    if (first.device().empty() || second.device().empty())
        GTEST_SKIP() << "no loop device could be attached: " << first.error() << second.error();
    const std::string firstDevice = first.device();
    const std::string name = dir.file("disk");
    // The search is given this link, not the device, so that the same name can be made to lead to
    // another disk while it runs.
    std::filesystem::create_symlink(firstDevice, name);

    SearchRun whole = search(name, 512, 20000);
    EXPECT_EQ(listed(whole), (std::vector<Found>{{3001, 0, "One"}, {15007, 0, "Three"}}));
    EXPECT_TRUE(controller.alerts().empty());

    controller.clear();
    bool unplugged = false;
    SearchRun cut = search(name, 512, 20000, true, [&](DMedia&) {
        controller.onVolumeScanProgress = [&](const DictRef& d) {
            // Acts once, at the first volume; a later find must not unplug or relink again.
            if (!d->contains("Volumes Found") || unplugged)
                return;
            unplugged = first.unplug();
            // From here the name leads to the second disk. A search that reopened by name would go
            // on there and list "Other Two" at 9003.
            std::filesystem::remove(name);
            std::filesystem::create_symlink(second.device(), name);
        };
    });
    ASSERT_TRUE(unplugged);
    EXPECT_EQ(listed(cut), (std::vector<Found>{{3001, 0, "One"}}));
    auto alerts = controller.alerts();
    ASSERT_FALSE(alerts.empty());
    for (const AlertRequest& a : alerts)
        EXPECT_EQ(a.title, "! Error");
    auto names = controller.callNames();
    // One request to end the application goes with each alert.
    EXPECT_EQ(std::count(names.begin(), names.end(), "terminateApp"), std::ptrdiff_t(alerts.size()));
    EXPECT_EQ(OpenDescriptors::on(firstDevice), 0);
}

} // namespace
