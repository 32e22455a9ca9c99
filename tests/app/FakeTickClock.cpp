/*
 * Keeps the fake time and the counters under one mutex: a sleeper fixes its wake-up time before it
 * is counted, so an advance() made after sleepers() shows it cannot be missed.
 */
#include "FakeTickClock.h"

void FakeTickClock::sleepSeconds(double seconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    double until = now_ + seconds;
    ++sleepers_;
    ++sleeps_;
    changed_.wait(lock, [&] { return now_ >= until || released_; });
    --sleepers_;
}

double FakeTickClock::now() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

void FakeTickClock::advance(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += seconds;
    }
    // Wakes all sleepers, as each waits for its own time.
    changed_.notify_all();
}

void FakeTickClock::release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

int FakeTickClock::sleepers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sleepers_;
}

int FakeTickClock::sleeps() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
}
