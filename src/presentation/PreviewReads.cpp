#include "PreviewReads.h"

#include "DMedia.h"
#include "DeviceReadSession.h"

#include <algorithm>
#include <climits>

namespace {

// The bytes of a read of sectors, when it is one a preview may make.
bool readBytes(uint64_t sectors, uint32_t bytesPerSector, uint64_t& bytes)
{
    return sectors != 0 && sectors <= uint64_t(INT_MAX)
        && !__builtin_mul_overflow(sectors, uint64_t(bytesPerSector), &bytes) && bytes <= PreviewReads::kMaxBytes;
}

} // namespace

PreviewReads::Result PreviewReads::getPreviewData(const DMedia& volume, const ExtentReadPattern::File& file,
    const std::atomic<bool>& stop)
{
    Result result;
    DeviceReadSession session(volume.cPath);
    const uint32_t bytesPerSector = volume.u32BytesInSector;
    std::vector<uint8_t> buffer;
    enum class End { Open, Held, Refused } end = End::Open; // why the reads ended early
    const bool covered = ExtentReadPattern::forEach(file, bytesPerSector, [&](const ExtentReadPattern::Read& read) {
        uint64_t bytes = 0;
        if (stop || !readBytes(read.sectors, bytesPerSector, bytes)) {
            end = End::Refused;
            return false;
        }
        buffer.resize(size_t(bytes));
        if (!volume.readPreviewSector(read.sector, int(read.sectors), buffer)) {
            end = End::Refused;
            return false;
        }
        const uint64_t wanted = file.fileSize - std::min<uint64_t>(file.fileSize, result.bytes.size());
        result.bytes.insert(result.bytes.end(), buffer.begin(), buffer.begin() + size_t(std::min(wanted, bytes)));
        if (result.bytes.size() > kMaxBytes) {
            end = End::Held;
            return false;
        }
        return true;
    });
    // Not covered and not ended here: a position past 64 bits.
    if (end == End::Refused || (!covered && end == End::Open))
        result.status = Status::Failed;
    if (stop)
        result.status = Status::Stopped;
    return result;
}

PreviewReads::Result PreviewReads::firstBlock(const DMedia& volume, const ExtentReadPattern::File& file,
    const std::atomic<bool>& stop)
{
    Result result;
    if (file.extents.empty())
        return result;
    const uint32_t bytesPerSector = volume.u32BytesInSector;
    uint64_t sector = 0, bytes = 0;
    if (__builtin_mul_overflow(uint64_t(file.extents.front().first), uint64_t(file.sectorsPerBlock), &sector)
        || __builtin_add_overflow(sector, file.firstSector, &sector)
        || !readBytes(file.sectorsPerBlock, bytesPerSector, bytes)) {
        result.status = Status::Failed;
        return result;
    }
    if (stop) {
        result.status = Status::Stopped;
        return result;
    }
    DeviceReadSession session(volume.cPath);
    result.bytes.resize(size_t(bytes));
    if (!volume.readPreviewSector(sector, int(file.sectorsPerBlock), result.bytes)) {
        result.status = Status::Failed;
        result.bytes.clear();
    }
    return result;
}
