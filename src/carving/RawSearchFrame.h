#pragma once

#include "CarvingArea.h"
#include "CarvingWindows.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

class SnapshotPair;
class Volume;

// What the raw search loops share: the range from startPos to endPos percent of the area and
// the resume point, the windows of 40 units tested in order, jumps over found files, the
// stop request, the progress records, the snapshot position records and failed reads. The
// test of one unit is the loop's own (UnitTest). Scan thread only.
class RawSearchFrame {
public:
    static constexpr uint32_t kUnits = CarvingWindows::kUnits;

    // One unit to test: its number, its place in its window, its first device sector, and
    // its bytes with what follows in the window (the slack included).
    struct Unit {
        uint64_t number = 0;
        uint32_t index = 0;
        uint64_t sector = 0;
        std::span<const uint8_t> bytes;
    };
    // What the test asks of the frame after a unit: how many units from this one are
    // passed over (0 or 1: go on with the next), and, for a jump out of the window, whether
    // the target becomes a window's first unit (else its window is the next one at the
    // window spacing, tested from the target).
    struct Step {
        uint64_t units = 1;
        bool targetStartsWindow = false;
    };
    class UnitTest {
    public:
        virtual ~UnitTest() = default;
        virtual Step test(const Unit& unit) = 0;
    };

    // status: the progress records' "Progress Status".
    RawSearchFrame(Volume& volume, CarvingArea area, std::string status, SnapshotPair& snapshot);

    // Whether the area can be searched at all: a unit of at least one sector, a window no
    // larger than the cap, a sector size the reads accept. Logs why not.
    bool accepted() const;
    // The controller's tick and the two set-up records; computes the range.
    void setUp();
    // The windows from the first position on (fresh, or past the resume position when the
    // Volume's autoCrashRecovery is set) until the range is done, the stop request is raised
    // or the device has gone.
    void run(uint64_t resumePosition, UnitTest& test);

    // The snapshot interval: units between position records.
    static uint64_t snapshotInterval(int32_t blockSize) { return blockSize > 1 ? 2500 : 20000; }
    // The range and the first unit of a run, as set-up and resume compute them.
    struct Range {
        uint64_t start = 0;
        uint64_t count = 0;
        uint64_t end = 0;
        uint64_t first = 0;
        uint64_t done = 0;
    };
    static Range rangeOf(uint64_t units, float startPos, float endPos, bool resumed, uint64_t resumePosition,
        uint64_t interval);
    const Range& range() const { return range_; }
    // Read this much at most at once (tests choose small chunks).
    void setChunkBytes(uint64_t bytes) { chunkBytes_ = bytes; }
    // The position records and the resume position name unit u as base + u.
    void setPositionBase(uint64_t base) { positionBase_ = base; }
    // The test advances the snapshot counter itself (countUnit), once for each step of its
    // own; the frame then counts no unit.
    void setCountedByTest(bool counted) { countedByTest_ = counted; }
    // Progress is offered before every unit, not once per window.
    void setProgressEveryUnit(bool every) { progressEveryUnit_ = every; }
    // One step counted for the position records; a record written now names unit.
    void countUnit(uint64_t unit);

private:
    void offerProgress(uint64_t done);

    Volume& v_;
    CarvingArea area_;
    std::string status_;
    SnapshotPair& snapshot_;
    Range range_;
    uint64_t interval_;
    uint64_t chunkBytes_ = CarvingWindows::kChunkBytes;
    uint64_t positionBase_ = 0;
    bool countedByTest_ = false;
    bool progressEveryUnit_ = false;
    uint64_t snapshotCounter_ = 0;
    uint64_t lastRecorded_ = 0;
    std::chrono::steady_clock::time_point startDate_;
};
