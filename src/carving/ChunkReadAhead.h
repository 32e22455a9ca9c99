#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A helper thread that reads the chunks of a raw search ahead of the scan thread, one after
// another from where the scan thread last asked, up to a few chunks ahead, so that the device
// is kept reading while the scan thread tests. The reads are the caller's (a function run on
// the helper); a chunk it could not read is handed over as failed, for the scan thread to read
// again by its own rules.
class ChunkReadAhead {
public:
    struct Chunk {
        std::vector<uint8_t> bytes;
        uint64_t position = 0;
        uint64_t units = 0;
        uint64_t sectorsRead = 0;
        bool ok = false;
    };
    // Fills chunk.bytes for chunk.position and chunk.units, and sectorsRead and ok; helper thread.
    using Read = std::function<void(Chunk& chunk)>;
    // The units of the chunk that starts at position when the range ends at end.
    using Units = std::function<uint64_t(uint64_t position, uint64_t end)>;

    ChunkReadAhead(size_t bufferBytes, int depth, Read read, Units units);
    ~ChunkReadAhead();
    ChunkReadAhead(const ChunkReadAhead&) = delete;
    ChunkReadAhead& operator=(const ChunkReadAhead&) = delete;

    // The chunk of units at position, exchanged with into (which the helper may then reuse):
    // waits for it when the helper reads there, and starts it reading from position on
    // otherwise. False, into left as it is, when its read failed.
    bool take(uint64_t position, uint64_t end, std::vector<uint8_t>& into, uint64_t& sectorsRead);

private:
    void work();

    Read read_;
    Units units_;
    const size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> ready_;
    std::vector<std::vector<uint8_t>> spare_;
    // The sequence being read: its generation, the next position to read, where it ends, and
    // the position of the next chunk the scan thread will get from it.
    uint64_t generation_ = 0;
    uint64_t next_ = 0;
    uint64_t end_ = 0;
    uint64_t expected_ = UINT64_MAX;
    bool reading_ = false;
    bool active_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
