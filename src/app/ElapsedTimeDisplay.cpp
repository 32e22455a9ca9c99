#include "ElapsedTimeDisplay.h"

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
    // Beyond a hundred million years the text would only overflow.
    constexpr double kLongest = 3.2e15;
    uint64_t total = seconds > 0 ? static_cast<uint64_t>(seconds < kLongest ? seconds : kLongest) : 0;
    uint64_t days = total / 86400;
    uint64_t hours = total / 3600 % 24;
    uint64_t minutes = total / 60 % 60;
    uint64_t secs = total % 60;
    return format("%@:%02llu:%02llu:%02llu", days, hours, minutes, secs);
}
