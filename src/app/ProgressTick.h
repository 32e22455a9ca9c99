#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TickClock;

// The one-second progress tick: a detached thread that, once a second, runs fire on the main
// thread and waits for it (fire hands over the scanning object's ready progress record).
//
// Only the newest tick fires: start retires the thread of an earlier start, and invalidate
// ends the tick, which then fires no more, so at most one record a second reaches the
// interface and none after invalidate. A thread ends after its current sleep.
class ProgressTick {
public:
    explicit ProgressTick(std::shared_ptr<TickClock> clock);
    // Ends the tick.
    ~ProgressTick();
    ProgressTick(const ProgressTick&) = delete;
    ProgressTick& operator=(const ProgressTick&) = delete;

    // Raises timerValid and starts a tick thread. Any thread.
    void start(std::function<void()> fire);
    // Clears timerValid. Any thread.
    void invalidate();
    bool timerValid() const;

private:
    struct State {
        std::shared_ptr<TickClock> clock;
        std::atomic<bool> timerValid{false};
        std::atomic<uint64_t> generation{0};
    };
    std::shared_ptr<State> state_;
};
