/*
 * Polls for two request files on two threads, each with its own interval, and posts a callback to
 * the main thread for what it finds. The threads share State by shared_ptr, so the destructor only
 * raises stop and joins nothing.
 */
#include "RequestFileWatcher.h"

#include "MainThreadDispatcher.h"
#include "StartThread.h"
#include "TickClock.h"

namespace {

// Sleeps, then asks found() on every cycle; what it answers true for is posted.
void watch(const std::atomic<bool>& stop, TickClock& clock, double seconds, const std::function<bool()>& found,
    const std::function<void()>& action)
{
    while (!stop) {
        clock.sleepSeconds(seconds);
        if (!stop && found())
            performOnMainThread(action, false);
    }
}

} // namespace

RequestFileWatcher::RequestFileWatcher(std::string folder, RequestFiles::Rules rules, std::shared_ptr<TickClock> clock)
    : state_(std::make_shared<State>())
{
    state_->folder = std::move(folder);
    state_->rules = std::move(rules);
    state_->clock = std::move(clock);
}

RequestFileWatcher::~RequestFileWatcher()
{
    state_->stop = true;
}

void RequestFileWatcher::start(std::function<void()> openRequested, std::function<void()> bringFront)
{
    // The folder is judged anew on every cycle, so one whose owner or mode is put right is taken
    // up without a restart.
    auto trustedOrLogged = [](const State& s) {
        if (s.rules.trustedFolder(s.folder).trusted())
            return true;
        RequestFiles::logUntrustedFolderOnce(s.folder);
        return false;
    };
    // This test leaves the file in place, so openRequested is posted again every cycle until the
    // file is removed.
    StartThread([s = state_, openRequested = std::move(openRequested), trustedOrLogged] {
        watch(s->stop, *s->clock, 5.0,
            [&] { return trustedOrLogged(*s) && RequestFiles::hasOpenRequest(s->folder, s->rules); }, openRequested);
    });
    // Here the test itself deletes the file, so one file leads to one post.
    StartThread([s = state_, bringFront = std::move(bringFront), trustedOrLogged] {
        watch(s->stop, *s->clock, 2.0,
            [&] { return trustedOrLogged(*s) && RequestFiles::takeBringFrontRequest(s->folder, s->rules); },
            bringFront);
    });
}
