/*
 * Drives a raw search over part of a disk area: it turns percentages into a unit range, loads
 * windows, hands their units to the caller's test and obeys the jumps the test asks for. setUp
 * announces the range, and run computes it again with the resume position before it loops. Before
 * a unit is tested, countUnit may record its position in the snapshot, which a later run resumes
 * from. The setters take effect only if called before run reads their values, so they belong ahead
 * of it. The Volume and the snapshot are held by reference and must outlive the frame.
 */
#include "RawSearchFrame.h"

#include "DMedia.h"
#include "Format.h"
#include "ScanProgress.h"
#include "SnapshotPair.h"
#include "SystemLog.h"
#include "Volume.h"

#include <algorithm>
#include <cmath>

namespace {

// Progress shows no time estimate before this share of the range is done.
constexpr uint64_t fractionBeforeETACalc = 1000;

uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// A share of units, truncated, never past units.
uint64_t unitsAt(double units, double percent)
{
    double at = std::floor(units * percent / 100.0);
    // Catches NaN as well as zero and negative shares. Otherwise the share is rounded down: 50
    // percent of 1001 units is 500.
    if (!(at > 0))
        return 0;
    return at >= units ? uint64_t(units) : uint64_t(at);
}

} // namespace

RawSearchFrame::RawSearchFrame(Volume& volume, CarvingArea area, std::string status, SnapshotPair& snapshot)
    : v_(volume), area_(area), status_(std::move(status)), snapshot_(snapshot),
      interval_(snapshotInterval(int32_t(area.sectorsPerUnit)))
{
}

bool RawSearchFrame::accepted() const
{
    if (CarvingWindows::fits(area_, v_.u32BytesInSector))
        return true;
    SystemLog::log(format("Signature search refused: units of %@ sectors of %@ bytes make no window of at most %@ "
                          "bytes",
        area_.sectorsPerUnit, v_.u32BytesInSector, CarvingWindows::kMaxWindowBytes));
    return false;
}

RawSearchFrame::Range RawSearchFrame::rangeOf(uint64_t units, float startPos, float endPos, bool resumed,
    uint64_t resumePosition, uint64_t interval)
{
    Range r;
    // In double precision: single precision would lose units at either end of a large disk.
    r.start = unitsAt(double(units), startPos);
    // An end before the start gives an empty range; without the maximum, the unsigned count would
    // wrap.
    r.end = std::max(r.start, unitsAt(double(units), endPos));
    r.count = r.end - r.start;
    r.first = r.start;
    // Resuming skips a whole interval and 10 units more, to get past the unit that may have ended
    // the last run: from 50000 with interval 20000 it starts at 70010. The sum saturates, and a
    // first unit past the end leaves nothing to test.
    if (resumed)
        r.first = std::max(r.start, saturatingAdd(resumePosition, interval + 10));
    r.done = std::min(r.first - r.start, r.count);
    return r;
}

void RawSearchFrame::setUp()
{
    ScanProgress::setUpTimer();
    range_ = rangeOf(area_.units, v_.startPos, v_.endPos, false, 0, interval_);
    ScanProgress::send({{"Progress Status", status_}, {"Progress Type", Value::integer(1)},
        {"BarMaxValue", Value::unsignedInteger(range_.count)}});
    ScanProgress::send({{"TimeRemaining", ""}});
}

void RawSearchFrame::offerProgress(uint64_t done)
{
    ScanProgress::handOver(v_, [&](Dict& record) {
        const uint64_t count = range_.count;
        std::string remaining = "Calculating ...";
        // Since done exceeds an unsigned quotient, it is at least 1 and the division below is
        // defined. With 1000 of 10000 units done in 20 seconds, the estimate is 9000 * 20 / 1000 =
        // 180 seconds.
        if (done > count / fractionBeforeETACalc) {
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - startDate_).count();
            remaining = DMedia::getTimeFormStringForInterval((double(count) - double(done)) * elapsed / double(done));
        }
        const uint64_t bytesPerUnit = uint64_t(area_.sectorsPerUnit) * v_.u32BytesInSector;
        record.setObject(remaining, "TimeRemaining");
        // An empty range shows 0 percent, and the cap holds the value at 100.
        record.setObject(Value::unsignedInteger(count ? std::min<uint64_t>(done * 100 / count, 100) : 0),
            "Percent Done");
        record.setObject(Value::unsignedInteger(count * bytesPerUnit), "Total Size");
        record.setObject(Value::unsignedInteger(done * bytesPerUnit), "Size Done");
        record.setObject(status_, "Progress Status");
        ScanProgress::putCounters(record, v_);
        record.setObject(Value::unsignedInteger(done), "BarDoubleValue");
    });
}

// The position file names the unit about to be tested on every (N + 1)-th counted unit, and
// also once testing has gone more than N units past the last one named, so that jumps over
// large files cannot leave a unit that crashes the program before the next record to be
// tested again on every restart.
void RawSearchFrame::countUnit(uint64_t unit)
{
    if (snapshotCounter_ + 1 > interval_ || unit > saturatingAdd(lastRecorded_, interval_)) {
        snapshot_.recordPosition(saturatingAdd(unit, positionBase_));
        snapshotCounter_ = 0;
        // Kept without positionBase_, to be comparable with the next unit.
        lastRecorded_ = unit;
    } else {
        ++snapshotCounter_;
    }
}

void RawSearchFrame::run(uint64_t resumePosition, UnitTest& test)
{
    const bool resumed = v_.autoCrashRecovery;
    // Recorded positions include the base, while the range counts from the area's first unit; a
    // position below the base becomes 0.
    resumePosition = resumePosition > positionBase_ ? resumePosition - positionBase_ : 0;
    range_ = rangeOf(area_.units, v_.startPos, v_.endPos, resumed, resumePosition, interval_);
    startDate_ = std::chrono::steady_clock::now();
    snapshotCounter_ = 0;
    lastRecorded_ = resumed ? resumePosition : range_.start;
    CarvingWindows windows(v_, area_, chunkBytes_);
    const uint64_t unitBytes = windows.unitBytes();
    uint64_t done = range_.done;
    uint64_t position = range_.first;
    // The index at which testing starts in the next window, nonzero after a jump that lands inside
    // it.
    uint64_t carried = 0;
    bool stopped = false;
    while (position < range_.end && !stopped) {
        if (v_.stopTreeThread.load())
            break;
        if (done != 0)
            offerProgress(done);
        CarvingWindows::Window window = windows.window(position, range_.end);
        if (window.read == CarvingWindows::Read::DeviceGone) {
            SystemLog::log("Signature search: the device cannot be read any more; the search ends");
            break;
        }
        if (window.read == CarvingWindows::Read::Failed) {
            position += 2 * kUnits;
            done += kUnits;
            snapshotCounter_ += kUnits;
            // The index belonged to the window that failed, so the next one is tested from its
            // first unit.
            carried = 0;
            continue;
        }
        uint64_t next = position + kUnits;
        uint64_t nextCarried = 0;
        for (uint64_t index = carried; index < kUnits; ++index) {
            if (v_.stopTreeThread.load()) {
                // The break leaves only the inner loop; the flag ends the outer one.
                stopped = true;
                break;
            }
            const uint64_t unit = position + index;
            // The last window may reach past the end of the area.
            if (unit >= area_.units)
                break;
            ++done;
            if (progressEveryUnit_)
                offerProgress(done);
            // Comes before the test, so that a unit due for recording is on record if testing it
            // ends the program.
            if (!countedByTest_)
                countUnit(unit);
            Step step = test.test(
                {unit, uint32_t(index), area_.sectorOf(unit), window.bytes.subspan(size_t(index * unitBytes))});
            if (step.units <= 1)
                continue;
            const uint64_t target = saturatingAdd(unit, step.units);
            if (target - position < kUnits) {
                // One less than the target's index, because the loop adds 1 before the next test.
                index = target - position - 1;
                continue;
            }
            // A jump of 100 units from index 5 has its target 105 units past position. With
            // 40-unit windows, the next window starts at position + 80 and testing at its index
            // 25; if the target starts a window, that window begins at position + 105 with index
            // 0.
            next = step.targetStartsWindow ? target : position + (target - position) / kUnits * kUnits;
            nextCarried = target - next;
            break;
        }
        carried = nextCarried;
        position = next;
    }
}
