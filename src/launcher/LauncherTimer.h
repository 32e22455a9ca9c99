#pragma once

#include <chrono>
#include <functional>

// A repeating timer of the launcher's main thread, so that tests drive the watch and the
// countdown by hand. fire runs on the main thread every interval until stop.
class LauncherTimer {
public:
    virtual ~LauncherTimer() = default;
    virtual void start(std::chrono::milliseconds interval, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};
