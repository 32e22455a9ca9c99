/*
 * Repeats a callback from a sleeping thread that shares State with this object, so the object may
 * go while the thread still sleeps.
 */
#include "ProgressTick.h"

#include "MainThreadDispatcher.h"
#include "StartThread.h"
#include "TickClock.h"

ProgressTick::ProgressTick(std::shared_ptr<TickClock> clock) : state_(std::make_shared<State>())
{
    state_->clock = std::move(clock);
}

ProgressTick::~ProgressTick()
{
    invalidate();
}

void ProgressTick::start(std::function<void()> fire)
{
    // After a second start the first thread still holds 1 while the state says 2, so it ends
    // although timerValid is true.
    uint64_t generation = ++state_->generation;
    state_->timerValid = true;
    StartThread([state = state_, generation, fire = std::move(fire)] {
        auto current = [&] { return state->timerValid && state->generation == generation; };
        while (current()) {
            state->clock->sleepSeconds(1.0);
            if (!current())
                break;
            performOnMainThread(fire, true);
        }
    });
}

void ProgressTick::invalidate()
{
    state_->timerValid = false;
}

bool ProgressTick::timerValid() const
{
    return state_->timerValid;
}
