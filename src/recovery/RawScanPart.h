#pragma once

#include "ScanSteps.h"

#include <chrono>
#include <cstdint>
#include <memory>

class RawSearch;
class Volume;

// The raw part of a scan thread: the carving loop of the thread's area and method, behind
// the raw-scan start handshake and with sleep prevention held while it runs. Scan thread.
class RawScanPart {
public:
    enum class Area { WholeDisk, HfsVolume, FatVolume, VolumeTree };

    RawScanPart(Volume& volume, std::shared_ptr<RawSearch> rawSearch, const ScanSteps& steps);

    // The photo (1) or catalogue (0) method; any other runs nothing, and so does a missing
    // raw search. The volume tree's loop runs both methods in one pass and needs neither.
    // First the catalogue method of the other areas groups the signatures, and the HFS+
    // area reads the allocation file's extents; then sleep prevention, rawScanStarted
    // ("auto" when resuming) and a look at pauseThread after every pausePoll until the
    // controller clears it; the loop from position; the end of sleep prevention. True when
    // a loop ran.
    bool run(Area area, int method, uint64_t position);

    // The wait between two looks at pauseThread: a second, unless a test shortens it.
    void setPausePoll(std::chrono::milliseconds poll) { pausePoll_ = poll; }

private:
    void handshake();
    void loop(Area area, int method, uint64_t position);

    Volume& v_;
    std::shared_ptr<RawSearch> rawSearch_;
    const ScanSteps& steps_;
    std::chrono::milliseconds pausePoll_{1000};
};
