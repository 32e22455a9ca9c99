#pragma once

#include <atomic>
#include <chrono>

#include <pthread.h>

// Keeps the machine awake while a raw scan runs. The scan clears stopPreventingSleep and
// calls StartThread() before its first raw read, and sets the flag when the search ends.

// True asks the sleep-prevention thread to end; it notices within a tenth of a second.
extern std::atomic<bool> stopPreventingSleep;

// Starts PreventSleep on a new detached thread and returns at once. A thread-attribute
// call that fails is a fatal internal error naming the call (the program ends); whether
// the thread itself could be created is not looked at.
void StartThread();

// The thread body: until stopPreventingSleep is set, asks a SleepInhibitor of its own to
// keep the machine awake once every period (25 seconds), then lets it sleep again. A flag
// already set ends it at once without asking anything. Returns 0.
int PreventSleep();
int PreventSleep(std::chrono::milliseconds period);

// The thread-attribute calls StartThread makes; tests put failing ones in their place
// before they start a thread.
struct SleepThreadAttrCalls {
    int (*init)(pthread_attr_t*) = pthread_attr_init;
    int (*setDetachState)(pthread_attr_t*, int) = pthread_attr_setdetachstate;
    int (*destroy)(pthread_attr_t*) = pthread_attr_destroy;
};
void setSleepThreadAttrCalls(SleepThreadAttrCalls calls);
