#pragma once

#include <functional>

// Where work for the main (interface) thread is sent. The program installs one over its
// event loop; tests install one they pump by hand.
class MainThreadDispatcher {
public:
    virtual ~MainThreadDispatcher() = default;
    virtual bool isMainThread() const = 0;
    // Queues fn to run on the main thread; never runs it inline.
    virtual void post(std::function<void()> fn) = 0;
};

// Makes d the dispatcher (nullptr: none). The caller keeps ownership and must keep it alive
// while workers may post.
void installMainThreadDispatcher(MainThreadDispatcher* d);
MainThreadDispatcher* mainThreadDispatcher();

// Runs fn on the main thread. On the main thread itself, or when no dispatcher is installed,
// fn runs inline at once. Otherwise it is posted; with waitUntilDone the caller blocks until
// it has run.
void performOnMainThread(std::function<void()> fn, bool waitUntilDone);
