#pragma once

#include <functional>
#include <memory>

// Keeps the machine from going to sleep while a long scan runs. Each sleep-prevention
// thread makes its own, so two overlapping threads hold two independent requests.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;

    // Asks the system to stay awake; called once per period while the thread runs, so an
    // inhibitor that already holds its request keeps it and one that could not get it may
    // try again. Reports nothing to the caller: staying awake is a courtesy to the scan.
    virtual void keepAwake() = 0;
    // Lets the system sleep again; called once when the thread ends.
    virtual void allowSleep() = 0;

    using Factory = std::function<std::unique_ptr<SleepInhibitor>()>;
    // A new inhibitor from the installed factory, else the logind one on the system bus.
    static std::unique_ptr<SleepInhibitor> make();
    // Tests install a factory of fakes; an empty one restores the real inhibitor. Any thread.
    static void setFactory(Factory factory);
};
