#pragma once

#include <memory>

// The time the progress tick, the elapsed-time displays and the request-file watchers sleep
// by; tests put a clock they advance by hand in its place.
class TickClock {
public:
    virtual ~TickClock() = default;
    // Any thread.
    virtual void sleepSeconds(double seconds) = 0;
    // Seconds since the epoch.
    virtual double now() const = 0;

    static std::shared_ptr<TickClock> system();
};
