#pragma once

#include "CarvingArea.h"
#include "ChunkReadAhead.h"
#include "DeviceReadSession.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class DMedia;

// The windows of a raw search: 40 units each, with enough bytes after the last unit for any
// signature group's key there (an offset up to 1024 and a header up to 8 bytes). They are
// read a chunk of up to 8 MiB at a time through one read session of the device, and handed
// out from it in the order asked; while a chunk is in memory the validators' reads that lie
// in it are served from it. While a chunk is tested a helper thread reads the next one
// through the session's descriptor; what it could not read is read again on the scan thread
// by the scan read's rules. Bytes past the area's end are zeros. When a chunk's read fails,
// its windows are read one by one, so a failure lands on the windows it would have failed
// alone. Scan thread only.
class CarvingWindows {
public:
    static constexpr uint32_t kUnits = 40;
    static constexpr uint32_t kSlackBytes = 1024 + 8;
    static constexpr uint64_t kMaxWindowBytes = uint64_t(64) << 20;
    static constexpr uint64_t kChunkBytes = uint64_t(8) << 20;
    // Chunks the helper reads ahead of the one being tested.
    static constexpr int kChunksAhead = 2;

    enum class Read { Ok, Failed, DeviceGone };
    struct Window {
        Read read = Read::Failed;
        // From the window's first unit to the end of its slack; only when Ok.
        std::span<const uint8_t> bytes;
    };

    // chunkBytes: at most this much is read at once (at least one window).
    CarvingWindows(const DMedia& media, CarvingArea area, uint64_t chunkBytes = kChunkBytes);
    ~CarvingWindows();
    CarvingWindows(const CarvingWindows&) = delete;
    CarvingWindows& operator=(const CarvingWindows&) = delete;

    // Whether a window of the area's units fits the cap, and the sector size is one the
    // reads accept.
    static bool fits(const CarvingArea& area, uint32_t bytesPerSector);

    // The window whose first unit is position. A chunk covers no window that starts at or
    // past end. DeviceGone: the read failed and no later one can succeed (the device left
    // the drive list, or the session could not open it).
    Window window(uint64_t position, uint64_t end);

    uint64_t unitBytes() const { return unitBytes_; }

private:
    // The units of the chunk that would start at position: whole windows, none at or past end.
    uint64_t chunkUnitsFor(uint64_t position, uint64_t end) const;
    bool readChunk(uint64_t position, uint64_t end);
    Window readAlone(uint64_t position);
    Window windowAt(uint64_t position) const;
    Read failure() const;
    // Reads sectors from sector into into, as far as the area reaches; zeros after that.
    bool readClipped(uint64_t sector, uint64_t sectors, std::span<uint8_t> into, uint64_t& sectorsRead);
    // The helper's read of a chunk, through the session's descriptor.
    void readAhead(ChunkReadAhead::Chunk& chunk) const;
    // The sectors of a chunk of units at sector, as far as the area reaches.
    uint64_t sectorsWithin(uint64_t sector, uint64_t sectors) const;

    const DMedia& media_;
    CarvingArea area_;
    DeviceReadSession session_;
    uint64_t unitBytes_;
    uint64_t windowBytes_;
    uint64_t slackSectors_;
    uint64_t windowsPerChunk_;
    // The chunk being tested.
    std::vector<uint8_t> buffer_;
    // The chunk in memory: units [chunkStart_, chunkStart_ + chunkUnits_).
    uint64_t chunkStart_ = 0;
    uint64_t chunkUnits_ = 0;
    // Windows before this unit are read one by one: their chunk failed.
    uint64_t aloneUntil_ = 0;
    // Last, so that it stops before what it reads through goes.
    std::unique_ptr<ChunkReadAhead> readAhead_;
};
