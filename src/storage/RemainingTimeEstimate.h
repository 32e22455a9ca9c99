#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The remaining-time text of a loop that expects so many steps: the time taken so far,
// spread over the steps done, times the steps still to do. restart() begins a new
// estimate from now, for loops that pause for other work and should not count it.
class RemainingTimeEstimate {
public:
    explicit RemainingTimeEstimate(uint64_t expected = 0) { restart(expected); }

    void restart(uint64_t expected)
    {
        start_ = std::chrono::steady_clock::now();
        expected_ = expected;
    }
    // "d:hh:mm:ss"; "0:00:00:00" before the first step and once done reaches expected.
    std::string text(uint64_t done) const;

private:
    std::chrono::steady_clock::time_point start_;
    uint64_t expected_ = 0;
};
