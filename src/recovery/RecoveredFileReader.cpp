/*
 * Streams a file's bytes from its device to a sink, extent by extent, through one reused buffer.
 * The read method turns each extent into a run of sectors, readRun cuts the run into large reads,
 * and deliver passes on what belongs to the file. When a large read fails, rereadByBlocks repeats
 * it in small steps. The helpers share remaining_ and result_, and a false return travels up
 * through all of them once fail has recorded the reason.
 */
#include "RecoveredFileReader.h"

#include "DeviceReads.h"

#include <algorithm>

namespace {

bool addOverflows(uint64_t a, uint64_t b, uint64_t& sum)
{
    // True when the sum does not fit 64 bits; sum then holds the wrapped value and must not be
    // used.
    return __builtin_add_overflow(a, b, &sum);
}

bool mulOverflows(uint64_t a, uint64_t b, uint64_t& product)
{
    return __builtin_mul_overflow(a, b, &product);
}

} // namespace

RecoveredFileReader::RecoveredFileReader(const DMedia& device, ReportingRead reportingRead, size_t readBytes)
    : device_(device), reportingRead_(reportingRead)
{
    const uint64_t sectorSize = device.u32BytesInSector;
    // The buffer holds whole sectors: 5000 bytes with 512-byte sectors gives 9 sectors, or 4608
    // bytes. An invalid sector size leaves it empty, which read reports as ReadFailed.
    if (DeviceReads::isValidSectorSize(sectorSize))
        buffer_.resize(std::max<uint64_t>(readBytes / sectorSize, 1) * sectorSize);
}

uint64_t RecoveredFileReader::blocksFor(uint64_t size, uint64_t blockBytes)
{
    if (blockBytes == 0)
        return 0;
    // Adding the remainder test instead of blockBytes - 1 cannot overflow. For 10000 bytes and
    // 4096-byte blocks it gives 2 + 1 = 3.
    return size / blockBytes + (size % blockBytes != 0);
}

RecoveredFileReader::Result RecoveredFileReader::read(const NewDir& file, const Sink& sink,
    const std::atomic<bool>* stop)
{
    result_ = {};
    remaining_ = file.fileSize;
    sectorsPerBlock_ = file.sectorsPerBlock;
    if (remaining_ == 0)
        return result_;
    const uint64_t sectorSize = device_.u32BytesInSector;
    uint64_t base = 0;
    if (buffer_.empty() || sectorsPerBlock_ == 0
        || addOverflows(device_.HPlusVolStart, file.blocksStartsAtSector, base)) {
        fail(Status::ReadFailed, 0);
        return result_;
    }
    const uint64_t bufferSectors = buffer_.size() / sectorSize;
    // Rounding down to whole blocks keeps reads block-aligned within a run: 8192 buffer sectors
    // with 24-sector blocks give 8184. A block larger than the buffer is read in buffer-sized
    // parts.
    sectorsPerRead_ =
        bufferSectors >= sectorsPerBlock_ ? bufferSectors - bufferSectors % sectorsPerBlock_ : bufferSectors;
    const uint64_t blockBytes = sectorsPerBlock_ * sectorSize;

    uint64_t block = 0;
    uint32_t taken = 0;
    // Both the list's end and dataExtCount bound the walk, so neither a short list nor a surplus
    // of nodes is overrun.
    for (const ExtP* x = file.dataExtList; x && taken < file.dataExtCount && remaining_; x = x->next, ++taken) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            fail(Status::Stopped, block);
            return result_;
        }
        const uint64_t blocks = file.dataExtCount == 1 ? blocksFor(file.fileSize, blockBytes) : x->blockCount;
        uint64_t offset = 0, sector = 0;
        if (mulOverflows(x->startBlock, sectorsPerBlock_, offset) || addOverflows(base, offset, sector)) {
            fail(Status::ReadFailed, block);
            return result_;
        }
        if (!readRun({sector, blocks, block}, sink, stop))
            return result_;
        block += blocks;
    }
    // Also reached when the extents hold less than the size; the status is then still Complete,
    // and only bytes shows the difference.
    return result_;
}

bool RecoveredFileReader::readRun(const Run& run, const Sink& sink, const std::atomic<bool>* stop)
{
    const uint64_t sectorSize = device_.u32BytesInSector;
    // Only the sectors that hold the rest of the size are read.
    uint64_t runSectors = 0;
    // A run too long for 64 bits is capped, and the remaining size then decides in the minimum
    // below.
    if (mulOverflows(run.blocks, sectorsPerBlock_, runSectors))
        runSectors = UINT64_MAX;
    // A last partial sector is read whole: 1000 remaining bytes with 512-byte sectors need 2.
    const uint64_t total = std::min(runSectors, remaining_ / sectorSize + (remaining_ % sectorSize != 0));
    for (uint64_t done = 0; done < total;) {
        const uint64_t block = run.firstBlock + done / sectorsPerBlock_;
        if (stop && stop->load(std::memory_order_relaxed))
            return fail(Status::Stopped, block);
        const uint64_t piece = std::min(total - done, sectorsPerRead_);
        uint64_t sector = 0, last = 0;
        // The end position is computed only to prove that the whole piece fits 64 bits.
        if (addOverflows(run.sector, done, sector) || addOverflows(sector, piece, last))
            return fail(Status::ReadFailed, block);
        uint64_t got = 0;
        int error = 0;
        DeviceReads::Request request{device_.cPath, sector, piece, device_.u32BytesInSector, buffer_, &device_.path,
            &got};
        // Nothing from a failed read is delivered, so repeating the piece from its first sector
        // sends no byte twice.
        if (DeviceReads::readSectors(request, error) != DeviceReads::Status::Ok) {
            if (!rereadByBlocks(sector, piece, block, sink))
                return false;
        } else if (got < piece * sectorSize) {
            if (!deliver(size_t(got), sink))
                return false;
            // The failing block is the one holding the first missing byte: with 4096-byte blocks,
            // done at 0 and 5120 bytes received, it is firstBlock + 1.
            return fail(Status::ShortRead,
                run.firstBlock + (done * sectorSize + got) / (sectorsPerBlock_ * sectorSize));
        } else if (!deliver(size_t(piece * sectorSize), sink)) {
            return false;
        }
        done += piece;
    }
    return true;
}

bool RecoveredFileReader::rereadByBlocks(uint64_t sector, uint64_t sectors, uint64_t firstBlock, const Sink& sink)
{
    // Pieces start on a block unless a block is larger than a read, when the piece lies
    // within one block and is read again whole.
    const uint64_t step = std::min(sectorsPerBlock_, sectorsPerRead_);
    for (uint64_t done = 0; done < sectors; done += step) {
        const uint64_t count = std::min(step, sectors - done);
        // Each step overwrites the buffer from its start, so it has to be delivered before the
        // next read.
        if (!(device_.*reportingRead_)(sector + done, int(count), buffer_))
            return fail(Status::ReadFailed, firstBlock + done / sectorsPerBlock_);
        if (!deliver(size_t(count * device_.u32BytesInSector), sink))
            return false;
    }
    return true;
}

bool RecoveredFileReader::deliver(size_t bytes, const Sink& sink)
{
    // Drops what lies past the file's end in its last sector: of 1024 bytes read with 1000
    // remaining, 1000 are passed on.
    const size_t n = size_t(std::min<uint64_t>(bytes, remaining_));
    if (n == 0)
        return true;
    if (!sink(std::span<const uint8_t>(buffer_.data(), n)))
        return fail(Status::SinkStopped, 0);
    result_.bytes += n;
    remaining_ -= n;
    return true;
}

bool RecoveredFileReader::fail(Status status, uint64_t block)
{
    // Returns false so that callers can record the reason and leave in one statement.
    result_.status = status;
    result_.failedBlock = block;
    return false;
}
