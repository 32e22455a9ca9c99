#pragma once

#include "DMedia.h"
#include "NewDir.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Reads a recovered file's data from its device by the node's extents, in list order, for
// saving and preview. Block b of the extents lies at device sector HPlusVolStart +
// blocksStartsAtSector + b × sectorsPerBlock; a block is sectorsPerBlock sectors. Exactly
// fileSize bytes are delivered, fewer when the extents hold less, and nothing past the
// size is read. A file of exactly one extent (a carved file) is read for as many blocks as
// its size needs, whatever the extent's count says; the node is never changed.
//
// Reads are large and go through the thread's read session like every device read, but
// say nothing when they fail: the failed read's blocks are then read again one at a time
// through the reporting read (the save's or the preview's, with its log lines and its
// device-gone alert), so the bytes before the failing block are delivered and the failure
// is put on that block. Every position is computed in 64 bits and checked; one that does
// not fit fails the read. One reader serves one thread.
class RecoveredFileReader {
public:
    using ReportingRead = bool (DMedia::*)(uint64_t sector, int count, std::span<uint8_t> buffer) const;

    enum class Status {
        Complete, // every byte the extents hold, up to the size
        ReadFailed, // the read of failedBlock failed
        ShortRead, // the device ended within failedBlock
        Stopped, // the stop request was raised
        SinkStopped, // the sink refused a piece
    };
    struct Result {
        Status status = Status::Complete;
        uint64_t bytes = 0; // delivered to the sink
        uint64_t failedBlock = 0; // counted over the extents in list order, from 0
    };
    // Takes each piece of the data in order; false ends the reading.
    using Sink = std::function<bool(std::span<const uint8_t>)>;

    static constexpr size_t kReadBytes = size_t(4) << 20;

    // readBytes: the largest read, at least one sector (tests make it small).
    RecoveredFileReader(const DMedia& device, ReportingRead reportingRead, size_t readBytes = kReadBytes);

    // stop, when given, is polled before each extent and each read.
    Result read(const NewDir& file, const Sink& sink, const std::atomic<bool>* stop = nullptr);

    // The blocks a size needs: size / blockBytes rounded up; 0 without a block size.
    static uint64_t blocksFor(uint64_t size, uint64_t blockBytes);

private:
    // One extent: its first device sector, its blocks, and the index of its first block.
    struct Run {
        uint64_t sector;
        uint64_t blocks;
        uint64_t firstBlock;
    };
    // Each returns false once the reading ends, with the reason in result.
    bool readRun(const Run& run, const Sink& sink, const std::atomic<bool>* stop);
    // The piece's blocks again, one per read, through the reporting read.
    bool rereadByBlocks(uint64_t sector, uint64_t sectors, uint64_t firstBlock, const Sink& sink);
    bool deliver(size_t bytes, const Sink& sink);
    bool fail(Status status, uint64_t block);

    const DMedia& device_;
    ReportingRead reportingRead_;
    std::vector<uint8_t> buffer_;
    // Of the file being read.
    uint64_t sectorsPerBlock_ = 0;
    uint64_t sectorsPerRead_ = 0; // whole blocks when a block fits the buffer
    uint64_t remaining_ = 0; // bytes still to deliver
    Result result_;
};
