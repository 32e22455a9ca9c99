#pragma once

#include "Dict.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The progress-ready hand-over between a scan's worker and the controller's one-second tick
// on the main thread, the one way a worker's progress reaches the tick. The record belongs
// to one side at a time, as a state stored with release and loaded with acquire: the worker
// writes a new record only while it is writable and then makes it ready; the tick takes a
// ready record, passes it on and makes the next one writable. Every record offered is a new
// one, so what the tick passed on is never changed afterwards. Neither side ever waits.
class ProgressHandOver {
public:
    ProgressHandOver() = default;
    ProgressHandOver(const ProgressHandOver&) = delete;
    ProgressHandOver& operator=(const ProgressHandOver&) = delete;

    // Worker: when the last record was passed on, fill writes a new one, which becomes
    // ready. False, fill not called, while one still waits: this progress is dropped, not
    // queued.
    template <class Fill>
    bool offer(Fill&& fill)
    {
        if (state_.load(std::memory_order_acquire) != Writable)
            return false;
        record_ = std::make_shared<Dict>();
        fill(*record_);
        state_.store(Ready, std::memory_order_release);
        return true;
    }
    // Worker: the record as it stands becomes ready (the ready flag's setter).
    void markReady() { state_.store(Ready, std::memory_order_release); }
    // Worker, at the start of a scan: a record still waiting is withdrawn and an empty one
    // stands in its place. One the tick is passing on just now is left to it.
    void reset()
    {
        State ready = Ready;
        state_.compare_exchange_strong(ready, Writable, std::memory_order_acq_rel);
        if (state_.load(std::memory_order_acquire) == Writable)
            record_ = Dict::make();
    }

    // Tick: the ready record, which stays the tick's until collected; null when none is.
    DictRef take()
    {
        State ready = Ready;
        if (!state_.compare_exchange_strong(ready, Taken, std::memory_order_acquire))
            return nullptr;
        return record_;
    }
    // Tick: the record was passed on, and the worker may write the next.
    void collected() { state_.store(Writable, std::memory_order_release); }

    // Whether a record waits for the tick or is being passed on (timerFireMethodCanRun).
    bool isReady() const { return state_.load(std::memory_order_acquire) != Writable; }
    // The record last offered (the empty one after a reset). Only for a thread that owns
    // it: the worker before it offers, the tick after take, or anyone while no worker runs.
    DictRef record() const { return record_; }

private:
    enum State : uint8_t { Writable, Ready, Taken };

    DictRef record_ = Dict::make();
    std::atomic<State> state_{Writable};
};
