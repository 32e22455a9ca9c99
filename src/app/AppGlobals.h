#pragma once

#include <atomic>

// Set by main when the launcher restarted the program with "auto", or by a YES to the resume
// question: reload the auto-recovery snapshot and resume the raw search.
extern std::atomic<bool> autoStartAfterRawCrash;
// A scan thread or the lost-volume search runs; quitting is refused meanwhile.
extern std::atomic<bool> scanIsRunning;
