/*
 * Keeps a set of buffers moving between the helper thread, which fills them, and take, which hands
 * them out in order. One mutex guards the shared state and one condition variable wakes both
 * sides; a generation number separates chunks of the current sequence from those of an abandoned
 * one.
 */
#include "ChunkReadAhead.h"

ChunkReadAhead::ChunkReadAhead(size_t bufferBytes, int depth, Read read, Units units)
    : read_(std::move(read)), units_(std::move(units)), depth_(size_t(depth))
{
    for (int i = 0; i < depth; ++i)
        spare_.emplace_back(bufferBytes);
    thread_ = std::thread([this] { work(); });
}

ChunkReadAhead::~ChunkReadAhead()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // A read in progress is not interrupted, so this waits for it to return.
    thread_.join();
}

void ChunkReadAhead::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock,
            [&] { return stopping_ || (active_ && next_ < end_ && ready_.size() < depth_ && !spare_.empty()); });
        if (stopping_)
            return;
        Chunk chunk;
        chunk.bytes = std::move(spare_.back());
        spare_.pop_back();
        chunk.position = next_;
        chunk.units = units_(next_, end_);
        next_ += chunk.units;
        const uint64_t generation = generation_;
        reading_ = true;
        // Unlocked during the read, so take can hand out ready chunks or restart the sequence
        // meanwhile.
        lock.unlock();
        read_(chunk);
        lock.lock();
        reading_ = false;
        // If take restarted the sequence during the read, the bytes are stale and only the buffer
        // is kept.
        if (generation == generation_)
            ready_.push_back(std::move(chunk));
        else
            spare_.push_back(std::move(chunk.bytes));
        changed_.notify_all();
    }
}

bool ChunkReadAhead::take(uint64_t position, uint64_t end, std::vector<uint8_t>& into, uint64_t& sectorsRead)
{
    if (position >= end)
        return false;
    std::unique_lock lock(mutex_);
    if (!active_ || position != expected_ || end != end_) {
        ++generation_;
        while (!ready_.empty()) {
            spare_.push_back(std::move(ready_.front().bytes));
            ready_.pop_front();
        }
        active_ = true;
        next_ = expected_ = position;
        end_ = end;
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return !ready_.empty(); });
    Chunk chunk = std::move(ready_.front());
    ready_.pop_front();
    // Advances even after a failed read, so the next request in order still continues the
    // sequence.
    expected_ = position + chunk.units;
    const bool ok = chunk.ok;
    if (ok) {
        into.swap(chunk.bytes);
        sectorsRead = chunk.sectorsRead;
    }
    spare_.push_back(std::move(chunk.bytes));
    changed_.notify_all();
    return ok;
}
