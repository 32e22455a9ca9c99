#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class TickClock;

// The elapsed-time displays of a scan, of the lost-volume search and of saving: each a
// detached thread that once a second shows the time since its start through show, run on the
// main thread and waited for. One stop flag serves all of them: starting one re-enables those
// still running, stopping stops all, each after at most one more update.
class ElapsedTimeDisplay {
public:
    explicit ElapsedTimeDisplay(std::shared_ptr<TickClock> clock);
    // Stops every display.
    ~ElapsedTimeDisplay();
    ElapsedTimeDisplay(const ElapsedTimeDisplay&) = delete;
    ElapsedTimeDisplay& operator=(const ElapsedTimeDisplay&) = delete;

    // Clears stopElapsedTimeThread and starts a display of the time since since (seconds of
    // the clock).
    void start(double since, std::function<void(const std::string&)> show);
    // Raises stopElapsedTimeThread.
    void stop();
    bool stopElapsedTimeThread() const;

    // Whole days, hours, minutes and seconds as "%@:%@:%@:%@", the last three with two
    // digits: 3725.4 → "0:01:02:05". Counted in whole seconds, so 61 reads 0:00:01:01; a
    // negative or not-a-number interval reads as 0.
    static std::string getTimeFormStringForInterval(double seconds);

private:
    struct State {
        std::shared_ptr<TickClock> clock;
        std::atomic<bool> stopElapsedTimeThread{true};
    };
    std::shared_ptr<State> state_;
};
