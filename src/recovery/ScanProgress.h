#pragma once

#include "DMedia.h"
#include "Dict.h"
#include "RemainingTimeEstimate.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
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

    // A bar from 0 to max with the status: the two waiting records a step begins with.
    static void startBar(const std::string& status, uint64_t max);

    // The bar at value with the status and the time the estimate gives after done steps, as
    // the next hand-over (the time only worked out when it is taken).
    static void offerBar(DMedia& volume, std::string_view status, uint64_t value, const RemainingTimeEstimate& estimate,
        uint64_t done);

    // The four counters of the scan: "Folders", "Files", "Entries Found", "Data".
    static void putCounters(Dict& record, const Volume& volume);

    // When the tick has passed the last record on (timerFireMethodCanRun NO), fill writes a
    // new dataUpdate and the flag is raised; nothing otherwise (ProgressHandOver).
    template <class Fill>
    static void handOver(DMedia& volume, Fill&& fill)
    {
        volume.progressHandOver().offer(std::forward<Fill>(fill));
    }
};
