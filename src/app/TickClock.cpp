/*
 * Sleeps and tells the time by the system's clocks, through one instance shared by all callers.
 */
#include "TickClock.h"

#include <chrono>
#include <thread>

namespace {

class SystemTickClock : public TickClock {
public:
    void sleepSeconds(double seconds) override
    {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    double now() const override
    {
        // Wall-clock time, so it can jump when the system time is set.
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
};

} // namespace

std::shared_ptr<TickClock> TickClock::system()
{
    static auto clock = std::make_shared<SystemTickClock>();
    return clock;
}
