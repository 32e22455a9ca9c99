/*
 * Runs a detached thread that renews a stay-awake request until a shared atomic flag tells it to
 * end. StartThread launches the thread, whose body loops in PreventSleep: ask, wait one period in
 * short naps, look at the flag again, and release the request on the way out. The flag must be
 * clear before StartThread is called, or the thread ends without asking for anything.
 */
#include "PreventSleep.h"

#include "Format.h"
#include "SleepInhibitor.h"
#include "SystemLog.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

std::atomic<bool> stopPreventingSleep{false};

namespace {

constexpr std::chrono::seconds kPeriod{25};
// The wait between two reports is cut into short naps so that a stop is seen promptly.
constexpr std::chrono::milliseconds kNap{100};

SleepThreadAttrCalls gAttrCalls;

[[noreturn]] void internalError(const char* failedCall)
{
    std::string text = format("Assertion failed: (%@), function StartThread, file Sleep.", failedCall);
    SystemLog::log(text);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
}

void* sleepThreadBody(void*)
{
    PreventSleep();
    return nullptr;
}

// Sleeps for period or until the flag is set, whichever comes first.
void waitUnlessStopped(std::chrono::milliseconds period)
{
    // The steady clock keeps the length of the wait right when the wall clock is set meanwhile.
    auto until = std::chrono::steady_clock::now() + period;
    while (!stopPreventingSleep) {
        auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return;
        // The last nap is cut to what remains: a period of 250 ms becomes naps of about 100, 100
        // and 50.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kNap, until - now));
    }
}

} // namespace

void setSleepThreadAttrCalls(SleepThreadAttrCalls calls)
{
    gAttrCalls = calls;
}

void StartThread()
{
    pthread_attr_t attr;
    if (gAttrCalls.init(&attr) != 0)
        internalError("!pthread_attr_init(&attr)");
    // Nothing joins this thread, so it must be detached for its resources to be freed when it
    // ends.
    if (gAttrCalls.setDetachState(&attr, PTHREAD_CREATE_DETACHED) != 0)
        internalError("!pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED)");
    pthread_t thread;
    pthread_create(&thread, &attr, sleepThreadBody, nullptr);
    if (gAttrCalls.destroy(&attr) != 0)
        internalError("!pthread_attr_destroy(&attr)");
}

int PreventSleep()
{
    return PreventSleep(kPeriod);
}

int PreventSleep(std::chrono::milliseconds period)
{
    if (stopPreventingSleep)
        return 0;
    std::unique_ptr<SleepInhibitor> inhibitor = SleepInhibitor::make();
    while (!stopPreventingSleep) {
        inhibitor->keepAwake();
        waitUnlessStopped(period);
    }
    inhibitor->allowSleep();
    return 0;
}
