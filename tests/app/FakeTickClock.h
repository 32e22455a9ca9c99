#pragma once

#include "TickClock.h"

#include <condition_variable>
#include <mutex>

// A clock that moves only when the test advances it; sleepers wake when their time has come.
class FakeTickClock : public TickClock {
public:
    void sleepSeconds(double seconds) override;
    double now() const override;

    void advance(double seconds);
    // Every sleep returns at once from now on, so the threads of a finished test end.
    void release();
    int sleepers() const;
    // Sleeps begun so far.
    int sleeps() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    double now_ = 1.0e9;
    bool released_ = false;
    int sleepers_ = 0;
    int sleeps_ = 0;
};
