/*
 * Runs detached threads that sleep a second on the given clock, then show the formatted time since
 * their start on the main thread, until the shared flag is raised.
 */
#include "ElapsedTimeDisplay.h"

#include "DMedia.h"

#include "Format.h"
#include "MainThreadDispatcher.h"
#include "StartThread.h"
#include "TickClock.h"

#include <cstdint>

ElapsedTimeDisplay::ElapsedTimeDisplay(std::shared_ptr<TickClock> clock) : state_(std::make_shared<State>())
{
    state_->clock = std::move(clock);
}

ElapsedTimeDisplay::~ElapsedTimeDisplay()
{
    stop();
}

void ElapsedTimeDisplay::start(double since, std::function<void(const std::string&)> show)
{
    state_->stopElapsedTimeThread = false;
    // The thread holds the shared state and not this object, so its last round can finish after
    // the display is destroyed.
    StartThread([state = state_, since, show = std::move(show)] {
        while (!state->stopElapsedTimeThread) {
            state->clock->sleepSeconds(1.0);
            std::string text = getTimeFormStringForInterval(state->clock->now() - since);
            performOnMainThread([&] { show(text); }, true);
        }
    });
}

void ElapsedTimeDisplay::stop()
{
    state_->stopElapsedTimeThread = true;
}

bool ElapsedTimeDisplay::stopElapsedTimeThread() const
{
    return state_->stopElapsedTimeThread;
}

std::string ElapsedTimeDisplay::getTimeFormStringForInterval(double seconds)
{
    return DMedia::getTimeFormStringForInterval(seconds);
}
