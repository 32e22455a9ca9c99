#pragma once

#include "Dict.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

class Volume;

// The two ways a scan step's progress reaches the controller: a waiting updateProgress with
// a record of its own, and the progress-ready hand-over through the Volume's dataUpdate,
// which never waits for the main thread. Scan thread only.
class ScanProgress {
public:
    using Items = std::initializer_list<std::pair<const std::string, Value>>;

    // Seconds of the steady clock, as startDate holds them.
    static double now();
    // updateProgress on the main thread with a new record of these items; waits.
    static void send(Items items);
    static void send(const DictRef& record);
    // The controller's one-second tick, started and ended; each waits.
    static void setUpTimer();
    static void invalidateTimer();

    // The four counters of the scan: "Folders", "Files", "Entries Found", "Data".
    static void putCounters(Dict& record, const Volume& volume);

    // When the tick has passed the last record on (timerFireMethodCanRun NO): empties
    // dataUpdate, lets fill put the new one in and raises the flag. Nothing otherwise.
    template <class Fill>
    static void handOver(Volume& volume, Fill&& fill);

private:
    static bool readyForRecord(const Volume& volume);
    static Dict& emptiedRecord(Volume& volume);
    static void markReady(Volume& volume);
};

template <class Fill>
void ScanProgress::handOver(Volume& volume, Fill&& fill)
{
    if (!readyForRecord(volume))
        return;
    fill(emptiedRecord(volume));
    markReady(volume);
}
