/*
 * Routes work to the main thread through one globally installed dispatcher, running it inline when
 * there is none or the caller is already there.
 */
#include "MainThreadDispatcher.h"

#include <atomic>
#include <future>
#include <memory>

namespace {
std::atomic<MainThreadDispatcher*> gDispatcher{nullptr};
}

void installMainThreadDispatcher(MainThreadDispatcher* d)
{
    gDispatcher.store(d, std::memory_order_release);
}

MainThreadDispatcher* mainThreadDispatcher()
{
    return gDispatcher.load(std::memory_order_acquire);
}

void performOnMainThread(std::function<void()> fn, bool waitUntilDone)
{
    MainThreadDispatcher* d = mainThreadDispatcher();
    // Posting from the main thread and then waiting would block the very thread that has to run
    // fn.
    if (!d || d->isMainThread()) {
        fn();
        return;
    }
    if (!waitUntilDone) {
        d->post(std::move(fn));
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    d->post([fn = std::move(fn), done]() {
        fn();
        done->set_value();
    });
    finished.wait();
}
