#pragma once

#include "SleepInhibitor.h"

#include <string>

// A logind inhibitor lock ("sleep:idle", mode "block") taken over the system bus and held
// as long as the descriptor logind hands back stays open. Without a system bus, or without
// logind on it, it does nothing and says nothing; any other refusal is logged once.
class LogindSleepInhibitor : public SleepInhibitor {
public:
    // An empty address means the system bus; tests name a bus of their own.
    explicit LogindSleepInhibitor(std::string busAddress = {});
    ~LogindSleepInhibitor() override;
    LogindSleepInhibitor(const LogindSleepInhibitor&) = delete;
    LogindSleepInhibitor& operator=(const LogindSleepInhibitor&) = delete;

    // Takes the lock unless it is held.
    void keepAwake() override;
    // Closes the lock's descriptor.
    void allowSleep() override;

    bool holdsLock() const { return lockFd_ >= 0; }

private:
    std::string busAddress_;
    int lockFd_ = -1;
    bool failureLogged_ = false;
};
