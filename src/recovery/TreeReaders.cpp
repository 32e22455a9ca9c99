/*
 * Lets many readers use a tree until one caller needs it alone to change it. enter registers a
 * reader; enterAlone keeps other changers out, asks the registered readers to stop, waits until
 * they have ended and then holds the tree until its own Reader ends. Stopping is a request: a
 * reader has to poll stopRequested or react to its wake call, and then end. One mutex guards the
 * shared State, which the Readers co-own and so can use after the TreeReaders object is gone.
 */
#include "TreeReaders.h"

#include <algorithm>
#include <atomic>
#include <vector>

struct TreeReaders::Entry {
    // Atomic because the reader polls it without taking the mutex.
    std::atomic<bool> stop{false};
    std::function<void()> wake;
    bool changing = false;
};

struct TreeReaders::State {
    mutable std::mutex mutex;
    std::condition_variable ended;
    std::vector<std::shared_ptr<Entry>> entries;
    bool changing = false;

    // Raises every reader's stop flag; gives the wake calls to make once the lock is let go.
    std::vector<std::function<void()>> stopReaders()
    {
        std::vector<std::function<void()>> wakes;
        for (const auto& entry : entries) {
            // The changer's own entry is passed over, and exchange lets a reader's wake call go
            // out only once, even when stopAll and enterAlone both run.
            if (entry->changing || entry->stop.exchange(true))
                continue;
            if (entry->wake)
                wakes.push_back(entry->wake);
        }
        return wakes;
    }
};

TreeReaders::Reader::Reader(std::shared_ptr<State> state, std::shared_ptr<Entry> entry)
    : state_(std::move(state)), entry_(std::move(entry))
{
}

TreeReaders::Reader& TreeReaders::Reader::operator=(Reader&& other) noexcept
{
    if (this != &other) {
        end();
        state_ = std::move(other.state_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

bool TreeReaders::Reader::stopRequested() const
{
    return entry_ && entry_->stop.load();
}

void TreeReaders::Reader::end()
{
    // A Reader that has ended or was moved from holds no state, so ending it again does nothing.
    if (!state_)
        return;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto& entries = state_->entries;
        entries.erase(std::remove(entries.begin(), entries.end(), entry_), entries.end());
        if (entry_->changing)
            state_->changing = false;
    }
    // Wakes all waiters, since they wait for different things: an empty list or the end of a
    // change.
    state_->ended.notify_all();
    state_.reset();
}

TreeReaders::TreeReaders() : state_(std::make_shared<State>()) {}

TreeReaders::Reader TreeReaders::enter(std::function<void()> stop)
{
    auto entry = std::make_shared<Entry>();
    entry->wake = std::move(stop);
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Too late to read: the tree is being changed.
    if (state_->changing)
        entry->stop = true;
    state_->entries.push_back(entry);
    return Reader(state_, entry);
}

TreeReaders::Reader TreeReaders::enterAlone()
{
    auto entry = std::make_shared<Entry>();
    entry->changing = true;
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->ended.wait(lock, [&] { return !state_->changing; });
    state_->changing = true;
    std::vector<std::function<void()>> wakes = state_->stopReaders();
    // The wake calls run without the lock, because one that ends its reader takes the same mutex.
    // changing is already set, so readers entering meanwhile start out stopped. The caller must
    // not hold a Reader of its own, or the wait below would be for itself.
    lock.unlock();
    for (const auto& wake : wakes)
        wake();
    lock.lock();
    state_->ended.wait(lock, [&] { return state_->entries.empty(); });
    state_->entries.push_back(entry);
    return Reader(state_, entry);
}

// Does not wait for the readers to end, and does not stop those that enter later.
void TreeReaders::stopAll()
{
    std::vector<std::function<void()>> wakes;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        wakes = state_->stopReaders();
    }
    for (const auto& wake : wakes)
        wake();
}

size_t TreeReaders::count() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->entries.size();
}
