/*
 * Gathers a file's data in memory through RecoveredFileReader. Both public reads go through
 * collect and differ in the read size and in the want callback that ends reading; firstBlock then
 * passes the bytes to blockOf, which gives them the block's exact length.
 */
#include "PreviewReads.h"

#include "DMedia.h"
#include "DeviceReadSession.h"
#include "NewDir.h"
#include "RecoveredFileReader.h"

#include <algorithm>

namespace {

// Reads the file's data until the reader ends or want says it holds enough.
template <typename Want>
PreviewReads::Result collect(const DMedia& volume, const NewDir& file, const std::atomic<bool>& stop, size_t readBytes,
    Want want)
{
    PreviewReads::Result result;
    DeviceReadSession session(volume.cPath);
    RecoveredFileReader reader(volume, &DMedia::readPreviewSector, readBytes);
    const RecoveredFileReader::Result read = reader.read(
        file,
        [&](std::span<const uint8_t> piece) {
            // The piece is added before want is asked, so the bytes held can pass the limit by
            // part of a piece.
            result.bytes.insert(result.bytes.end(), piece.begin(), piece.end());
            return want(result.bytes.size());
        },
        &stop);
    switch (read.status) {
    case RecoveredFileReader::Status::Complete:
    // The sink stops the reader only when want has enough, so this counts as success.
    case RecoveredFileReader::Status::SinkStopped:
        break;
    case RecoveredFileReader::Status::Stopped:
        result.status = PreviewReads::Status::Stopped;
        break;
    case RecoveredFileReader::Status::ReadFailed:
    case RecoveredFileReader::Status::ShortRead:
        result.status = PreviewReads::Status::Failed;
        break;
    }
    // Checked again after reading, so a stop raised late, or along with a failure, still gives
    // Stopped.
    if (stop)
        result.status = PreviewReads::Status::Stopped;
    // Partial data is not handed out with a failure or a stop.
    if (result.status != PreviewReads::Status::Loaded)
        result.bytes.clear();
    return result;
}

} // namespace

PreviewReads::Result PreviewReads::getPreviewData(const DMedia& volume, const NewDir& file,
    const std::atomic<bool>& stop, size_t readBytes)
{
    return collect(volume, file, stop, readBytes, [](size_t held) { return held <= kMaxBytes; });
}

PreviewReads::Result PreviewReads::firstBlock(const DMedia& volume, const NewDir& file, const std::atomic<bool>& stop)
{
    // Widened to 64 bits before multiplying: 8 sectors of 512 bytes give 4096, which is then also
    // the read size, while a block above 4 MiB is read in steps of at most 4 MiB.
    const uint64_t blockBytes = uint64_t(file.sectorsPerBlock) * volume.u32BytesInSector;
    if (blockBytes == 0 || blockBytes > kMaxBytes)
        return {Status::Failed, {}};
    // One read of the block when it fits a read.
    Result result = collect(volume, file, stop, size_t(std::min<uint64_t>(blockBytes, kReadBytes)),
        [blockBytes](size_t held) { return held < blockBytes; });
    return result.status == Status::Loaded ? blockOf(result.bytes, blockBytes) : result;
}

PreviewReads::Result PreviewReads::blockOf(std::span<const uint8_t> data, uint64_t blockBytes)
{
    if (blockBytes == 0 || blockBytes > kMaxBytes)
        return {Status::Failed, {}};
    Result block{Status::Loaded, std::vector<uint8_t>(size_t(blockBytes), 0)};
    // Copies the shorter of the two lengths: 100 bytes of data in a 4096-byte block leave 3996
    // zeros, and longer data is cut.
    std::copy_n(data.begin(), std::min(block.bytes.size(), data.size()), block.bytes.begin());
    return block;
}
