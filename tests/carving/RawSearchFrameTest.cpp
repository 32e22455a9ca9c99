// The raw search frame over a disk held in memory: the units tested and their order, jumps,
// the ends of the range and of the area, failed reads, stops, progress and position records,
// resuming.
#include "CarvingRig.h"
#include "DMedia.h"
#include "LogCapture.h"
#include "RawSearchFrame.h"
#include "SnapshotPair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <sys/stat.h>

namespace {

// A sector's first byte comes from the i / 4096 term alone, because 7 * 512 is a multiple of 256.
// It therefore changes every eight sectors: sector 80 begins with 10.
std::vector<uint8_t> diskOf(uint64_t sectors, uint32_t sectorSize = 512)
{
    std::vector<uint8_t> bytes(sectors * sectorSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + i / 4096);
    return bytes;
}

// The range is half open, so run(0, 3) is 0, 1, 2; from must not exceed to.
std::vector<uint64_t> run(uint64_t from, uint64_t to)
{
    std::vector<uint64_t> units(to - from);
    std::iota(units.begin(), units.end(), from);
    return units;
}

std::vector<uint64_t> operator+(std::vector<uint64_t> a, const std::vector<uint64_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Records the units it is given and the first bytes of each; asks for the jumps it is told.
class RecordingUnits : public RawSearchFrame::UnitTest {
public:
    // The unit is recorded before the hook runs, so a hook that stops the search still leaves its
    // unit in the list. A unit without an entry in jumps gets a default Step, which lets the
    // search go on at the next unit.
    RawSearchFrame::Step test(const RawSearchFrame::Unit& unit) override
    {
        units.push_back(unit.number);
        firstBytes.push_back(unit.bytes[0]);
        sectors.push_back(unit.sector);
        if (during)
            during(unit);
        auto jump = jumps.find(unit.number);
        return jump == jumps.end() ? RawSearchFrame::Step{} : jump->second;
    }

    std::map<uint64_t, RawSearchFrame::Step> jumps;
    std::function<void(const RawSearchFrame::Unit&)> during;
    std::vector<uint64_t> units;
    std::vector<uint8_t> firstBytes;
    std::vector<uint64_t> sectors;
};

class RawSearchFrameTest : public ::testing::Test {
protected:
    // Replaces the rig only. What units has recorded stays, so a test that searches twice must
    // clear it.
    void makeDisk(uint64_t sectors, uint32_t sectorSize = 512)
    {
        rig.reset(); // the devices and controllers stand in for the real ones one at a time
        rig = std::make_unique<CarvingRig>(diskOf(sectors, sectorSize), sectorSize);
    }
    CarvingArea area() const
    {
        Volume& v = rig->volume();
        return {v.HPlusVolStart, uint32_t(v.blockSize), v.totalBlocks};
    }
    // Settings on the volume must be made before this call, because the frame and its range are
    // built here from the volume as it stands. The assertion leaves only this helper: after a
    // refusal the test body goes on, with range unchanged.
    void search(uint64_t resume = 0, uint64_t chunkBytes = CarvingWindows::kChunkBytes)
    {
        SnapshotPair snapshot(rig->dataFile(), rig->positionFile());
        RawSearchFrame frame(rig->volume(), area(), "default", snapshot);
        ASSERT_TRUE(frame.accepted());
        frame.setChunkBytes(chunkBytes);
        frame.setUp();
        frame.run(resume, units);
        range = frame.range();
    }

    std::unique_ptr<CarvingRig> rig;
    RecordingUnits units;
    RawSearchFrame::Range range;
};

// Windows handed out from a chunk or read alone test the same units in the same order.
class ChunkSizes : public RawSearchFrameTest, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(ChunkSizes, EveryUnitOfTheDiskInOrderWithItsOwnBytes)
{
    makeDisk(1000);
    search(0, GetParam());
    EXPECT_EQ(units.units, run(0, 1000));
    const auto& disk = rig->device().bytes(CarvingRig::kDisk);
    for (size_t u = 0; u < units.units.size(); ++u) {
        // The area starts at sector 0 with one sector per unit, so both numbers agree.
        ASSERT_EQ(units.sectors[u], units.units[u]);
        ASSERT_EQ(units.firstBytes[u], disk[units.units[u] * 512]) << "unit " << units.units[u];
    }
}

TEST_P(ChunkSizes, AFailedReadPassesOverItsWindowAndTheNext)
{
    makeDisk(400);
    rig->device().failSector(CarvingRig::kDisk, 95, 512); // in the window of units 80 to 119
    search(0, GetParam());
    // Units 0 to 79 are expected even where one chunk covers the whole disk, so a chunk that
    // cannot be read must not cost the good windows in it. The window of 120 to 159 is passed over
    // with the failed one, and testing goes on at 160.
    EXPECT_EQ(units.units, run(0, 80) + run(160, 400));
}

// A window is 40 units, 20,480 bytes here. The first size holds the whole disk of either test, the
// second three windows, and the last is smaller than one window, so each is read alone.
INSTANTIATE_TEST_SUITE_P(Chunks, ChunkSizes, ::testing::Values(uint64_t(8) << 20, 3 * 40 * 512, 1));

TEST_F(RawSearchFrameTest, ReadsTheDiskAChunkAtATime)
{
    makeDisk(100000);
    const int before = rig->device().reads();
    search();
    EXPECT_EQ(units.units.size(), 100000u);
    // 100,000 sectors of 512 bytes are 49 MB: seven chunks of up to 8 MiB.
    EXPECT_EQ(rig->device().reads() - before, 7);
}

struct JumpCase {
    const char* name;
    // The unit whose test answers with step; the other units ask for nothing.
    uint64_t at;
    RawSearchFrame::Step step;
    std::vector<uint64_t> tested;
    // Lets GoogleTest print the name of a failing case instead of the bytes of the struct.
    friend void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }
};

class Jumps : public RawSearchFrameTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(Jumps, GoOnAtTheUnitAfterTheFile)
{
    makeDisk(200);
    units.jumps[GetParam().at] = GetParam().step;
    search();
    EXPECT_EQ(units.units, GetParam().tested);
}

// The target is the asking unit plus the jump: 5 and 35 give 40, the first unit of the second
// window, while 39 and 2 give 41, so that window is entered past its first unit. From 190 a jump
// of 1000 lands beyond the 200 units and ends the search. The case with the flag true repeats the
// jump of 100 and must test the same units as without it.
INSTANTIATE_TEST_SUITE_P(Frame, Jumps,
    ::testing::Values(JumpCase{"WithinTheWindow", 5, {10}, run(0, 6) + run(15, 200)},
        JumpCase{"ToTheNextWindowsFirstUnit", 5, {35}, run(0, 6) + run(40, 200)},
        JumpCase{"IntoALaterWindowWithTheCarry", 5, {100}, run(0, 6) + run(105, 200)},
        JumpCase{"FromTheLastUnitOfAWindow", 39, {2}, run(0, 40) + run(41, 200)},
        JumpCase{"BackToBackFilesAreBothTested", 10, {3}, run(0, 11) + run(13, 200)},
        JumpCase{"TargetAsTheFirstUnitOfItsWindow", 5, {100, true}, run(0, 6) + run(105, 200)},
        JumpCase{"PastTheEndOfTheArea", 190, {1000}, run(0, 191)},
        JumpCase{"OneUnitIsTheNextUnit", 7, {1}, run(0, 200)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RawSearchFrameTest, JumpsPastTheChunksReadAheadStartReadingAtTheTarget)
{
    makeDisk(20000);
    // A chunk is three windows, 120 units, so both targets, 5100 and 14200, lie far outside what
    // has been read. Comparing first bytes below shows that the units there come from their own
    // place on the disk and not from an old chunk.
    units.jumps[100] = {5000};
    units.jumps[5200] = {9000};
    search(0, 3 * 40 * 512);
    EXPECT_EQ(units.units, run(0, 101) + run(5100, 5201) + run(14200, 20000));
    const auto& disk = rig->device().bytes(CarvingRig::kDisk);
    for (size_t u = 0; u < units.units.size(); ++u)
        ASSERT_EQ(units.firstBytes[u], disk[units.units[u] * 512]) << "unit " << units.units[u];
}

TEST_F(RawSearchFrameTest, ASnapshotFileThatCannotBeWrittenLeavesTheSearchGoing)
{
    // The disk must be longer than 20,000 units, since the first regular position record falls due
    // at unit 20000.
    makeDisk(30000);
    std::filesystem::remove(rig->positionFile());
    ::mkfifo(rig->positionFile().c_str(), 0600); // would hold an open for writing
    LogCapture log;
    search();
    EXPECT_EQ(units.units.size(), 30000u);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines()[0].find("cannot be written"), std::string::npos);
}

TEST_F(RawSearchFrameTest, TheLastWindowIsTestedWholeButNotPastTheArea)
{
    makeDisk(1010);
    rig->volume().setRawSearchStart(0, 50); // 505 units: the window of 480 reaches 520
    search();
    EXPECT_EQ(units.units, run(0, 520));

    makeDisk(1010);
    // The recorder outlives the rig and still holds the first search. This time the range is the
    // whole disk: the last window begins at 1000 and would reach 1040, but the area ends at 1010.
    units = {};
    search();
    EXPECT_EQ(units.units, run(0, 1010));
}

TEST_F(RawSearchFrameTest, AnEmptyRangeReadsNothingButSendsItsSetUp)
{
    makeDisk(1000);
    rig->volume().setRawSearchStart(30, 30);
    const int reads = rig->device().reads();
    search();
    EXPECT_TRUE(units.units.empty());
    EXPECT_EQ(rig->device().reads(), reads);
    EXPECT_EQ(rig->controller().callNames(),
        (std::vector<std::string>{"setUpTimer", "updateProgress:", "updateProgress:"}));
    // Call 0 is setUpTimer, so 1 is the opening progress record and 2 the closing one, which
    // blanks the remaining time.
    auto first = rig->controller().calls()[1].argument.dict();
    EXPECT_EQ(first->stringForKey("Progress Status"), "default");
    EXPECT_EQ(first->int64ForKey("Progress Type"), 1);
    EXPECT_EQ(first->uint64ForKey("BarMaxValue"), 0u);
    EXPECT_EQ(rig->controller().calls()[2].argument.dict()->stringForKey("TimeRemaining"), "");
}

TEST_F(RawSearchFrameTest, AStopEndsTheWindowAndReadsNoMore)
{
    makeDisk(4000);
    // Unit 50 lies inside the window of 40 to 79, so a stop looked at only between windows would
    // let the units up to 79 through.
    units.during = [&](const RawSearchFrame::Unit& u) {
        if (u.number == 50)
            rig->volume().setStopTreeThread(true);
    };
    search(0, 40 * 512);
    EXPECT_EQ(units.units, run(0, 51));
}

TEST_F(RawSearchFrameTest, ProgressIsOfferedOnlyWhenTheTickTookTheLastRecord)
{
    makeDisk(100000);
    Volume& v = rig->volume();
    std::vector<DictRef> taken;
    units.during = [&](const RawSearchFrame::Unit& u) {
        if (u.number == 0)
            EXPECT_FALSE(v.timerFireMethodCanRun()) << "no record before anything is done";
        // The tick comes now and then: each time it takes the record the last window left.
        if (u.number % 20000 == 10) {
            // The ticks fall at units 10, 20010, 40010, 60010 and 80010. The first finds nothing
            // to take, which leaves four records.
            if (DictRef r = v.progressHandOver().take()) {
                taken.push_back(r);
                v.progressHandOver().collected();
            }
        }
    };
    search();
    // Nothing was offered for the first window; the record of the second waited for the tick
    // at 20010, and each later one was offered by the window after the tick took the last.
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0]->uint64ForKey("BarDoubleValue"), 40u);
    EXPECT_EQ(taken[0]->stringForKey("TimeRemaining"), "Calculating ...");
    const Dict& r = *taken[1];
    // The tick at 20010 falls in the window of 20000 to 20039, so the next offer is made with
    // 20040 units done: 20.04 percent, given as 20. That record then waits, unchanged, for the
    // tick at 40010.
    EXPECT_EQ(r.uint64ForKey("BarDoubleValue"), 20040u);
    EXPECT_EQ(r.uint64ForKey("Percent Done"), 20u);
    EXPECT_EQ(r.uint64ForKey("Total Size"), 100000u * 512);
    EXPECT_EQ(r.uint64ForKey("Size Done"), 20040u * 512);
    EXPECT_EQ(r.stringForKey("Progress Status"), "default");
    EXPECT_TRUE(r.contains("Files") && r.contains("Folders") && r.contains("Entries Found") && r.contains("Data"));
    EXPECT_NE(r.stringForKey("TimeRemaining"), "Calculating ...");
    EXPECT_EQ(taken[3]->uint64ForKey("BarDoubleValue"), 60040u);
}

TEST_F(RawSearchFrameTest, PositionRecordsNameTheUnitOnEveryIntervalPlusOneCountedUnits)
{
    makeDisk(50000);
    std::map<uint64_t, std::optional<uint64_t>> seen;
    units.during = [&](const RawSearchFrame::Unit& u) {
        if (u.number == 19999 || u.number == 20000 || u.number == 40000 || u.number == 40001)
            seen[u.number] = rig->recordedPosition();
    };
    search();
    // Unit 20000 is the 20,001st counted, as counting starts at 0, and 20,001 units later comes
    // 40001. The hook already sees the record that names its own unit, so the record is written
    // before the unit is tested; written afterwards, it would show one unit too late here.
    EXPECT_EQ(seen[19999], std::nullopt);
    EXPECT_EQ(seen[20000], 20000u);
    EXPECT_EQ(seen[40000], 20000u);
    EXPECT_EQ(seen[40001], 40001u);
}

TEST_F(RawSearchFrameTest, AJumpFarPastTheLastRecordWritesOneBeforeTheNextUnit)
{
    makeDisk(50000);
    // The jump alone is longer than the interval of 20,000 units, so counting tested units would
    // not bring a record in time.
    units.jumps[100] = {30000};
    std::optional<uint64_t> atTarget;
    units.during = [&](const RawSearchFrame::Unit& u) {
        if (u.number == 30100)
            atTarget = rig->recordedPosition();
    };
    search();
    // Only 102 units were counted, but a crash at 30100 must not restart before it.
    EXPECT_EQ(atTarget, 30100u);
}

TEST_F(RawSearchFrameTest, AFailedReadCountsItsWindowWithoutARecord)
{
    makeDisk(50000);
    // Sector 19990 lies in the window of 19960 to 19999. The window after it is passed over too,
    // which makes 20040 the next unit tested.
    rig->device().failSector(CarvingRig::kDisk, 19990, 512);
    // Filled at unit 20040; it stays empty if that unit is not reached or no record exists by
    // then.
    std::optional<uint64_t> at20080;
    units.during = [&](const RawSearchFrame::Unit& u) {
        if (u.number == 20040)
            at20080 = rig->recordedPosition();
    };
    search(0, 40 * 512);
    // 19960 units counted, 40 for the failed window: the next counted unit, 20040, is named.
    EXPECT_EQ(at20080, 20040u);
    EXPECT_EQ(units.units.front(), 0u);
    EXPECT_EQ(std::count(units.units.begin(), units.units.end(), 19990u), 0);
}

struct ResumeCase {
    const char* name;
    // Start of the range in percent of the disk, while position is the recorded unit number handed
    // to the search.
    float startPos;
    uint64_t position;
    uint64_t first;
    // Units of the range that count as done at the start, measured from the start of the range and
    // not of the disk.
    uint64_t done;
    friend void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }
};

class Resume : public RawSearchFrameTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(Resume, StartsAnIntervalAndTenUnitsPastTheRecordedOne)
{
    const ResumeCase& c = GetParam();
    makeDisk(100000);
    rig->volume().setRawSearchStart(c.startPos, 100);
    rig->volume().autoCrashRecovery = true;
    std::optional<uint64_t> recorded;
    units.during = [&](const RawSearchFrame::Unit& u) {
        if (u.number == c.first)
            recorded = rig->recordedPosition();
    };
    search(c.position);
    ASSERT_FALSE(units.units.empty());
    EXPECT_EQ(units.units.front(), c.first);
    EXPECT_EQ(range.done, c.done);
    // The first unit is at once named, so that a crash there does not bring the search back.
    EXPECT_EQ(recorded, c.first);
}

// The search resumes at the recorded unit plus 20,000 plus 10: 500 gives 20510. With a range from
// 60 percent that lies before unit 60000, so the range's own start wins and nothing counts as
// done. With a range from 10 percent, 30000 gives 50010, which is 40010 past the start at 10000.
INSTANTIATE_TEST_SUITE_P(Frame, Resume,
    ::testing::Values(ResumeCase{"FromTheStart", 0, 500, 20510, 20510},
        ResumeCase{"ARecordBeforeTheRangeStarts", 60, 500, 60000, 0},
        ResumeCase{"InsideALaterRange", 10, 30000, 50010, 40010}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RawSearchFrameTest, AResumePastTheEndReadsNothing)
{
    makeDisk(30000);
    rig->volume().autoCrashRecovery = true;
    // The search would resume at 40010, beyond the 30,000 units.
    search(20000);
    EXPECT_TRUE(units.units.empty());
    // Adding 20,010 in 64 bits would wrap round to 20004, a unit inside this disk, so the sum must
    // not be allowed to overflow.
    search(UINT64_MAX - 5);
    EXPECT_TRUE(units.units.empty());
}

TEST_F(RawSearchFrameTest, RefusesUnitsOfNoSectorOrWindowsPastTheCap)
{
    makeDisk(100);
    SnapshotPair snapshot(rig->dataFile(), rig->positionFile());
    // Zero sectors would make units without bytes; 2^20 sectors of 512 bytes make a single unit
    // 512 MiB, and a window holds many units.
    for (uint32_t sectorsPerUnit : {0u, 1u << 20}) {
        // A fresh capture for each value, so that the one line expected belongs to this refusal
        // alone.
        LogCapture log;
        RawSearchFrame frame(rig->volume(), {0, sectorsPerUnit, 100}, "default", snapshot);
        EXPECT_FALSE(frame.accepted());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("Signature search refused"), std::string::npos);
    }
}

TEST_F(RawSearchFrameTest, RangesAreExactOnLargeDisks)
{
    // 2^32 + 7 units: single precision would end 7 units short of the disk.
    const uint64_t units = (uint64_t(1) << 32) + 7;
    RawSearchFrame::Range r = RawSearchFrame::rangeOf(units, 0, 100, false, 0, 20000);
    EXPECT_EQ(r.start, 0u);
    EXPECT_EQ(r.end, units);
    r = RawSearchFrame::rangeOf(1000000, 25, 75, false, 0, 20000);
    EXPECT_EQ(r.start, 250000u);
    EXPECT_EQ(r.count, 500000u);
    // An end of 250 percent would be unit 2500; it is held to the 1000 units there are.
    r = RawSearchFrame::rangeOf(1000, 0, 250, false, 0, 20000);
    EXPECT_EQ(r.end, 1000u);
}

} // namespace
