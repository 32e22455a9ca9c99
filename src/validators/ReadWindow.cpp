/*
 * Serves values, byte runs and searches by file offset out of one 64 KB buffer. The accessors go
 * through ensure, which turns a file offset into a buffer position and has readAt move the window
 * when the range is not in memory. Window positions are counted from the start of sector_, so
 * startByte_ is added to each file offset first. A later access may move the window and overwrite
 * the buffer.
 */
#include "ReadWindow.h"

#include "DeviceReads.h"
#include "Format.h"
#include "LogText.h"
#include "ReadVolume.h"
#include "ScanContext.h"
#include "SystemLog.h"

#include <algorithm>
#include <cstring>

ReadWindow::ReadWindow(const ReadVolume& reader, const std::string& path, ScanContext& context, uint64_t sector,
    Placement placement, uint64_t startByte)
    : reader_(reader), path_(path), context_(context), sector_(sector), startByte_(startByte), placement_(placement),
      buffer_(kBytes)
{
    // Whole sectors in startByte_ are moved into sector_: sector 10 with start byte 1300 and
    // 512-byte sectors becomes sector 12, byte 276. If the sum would overflow, both stay as they
    // are and readAt refuses the read because startByte_ is not below the sector size.
    uint32_t bytesPerSector = context_.u32BytesInSectorForScanClasses;
    if (ScanContext::validSectorSize(bytesPerSector) && startByte_ / bytesPerSector <= UINT64_MAX - sector_) {
        sector_ += startByte_ / bytesPerSector;
        startByte_ %= bytesPerSector;
    }
}

bool ReadWindow::readAt(uint64_t windowStart)
{
    // Forgotten before the read, so that after a failure the buffer is not taken for the earlier
    // window.
    windowStart_.reset();
    uint32_t bytesPerSector = context_.u32BytesInSectorForScanClasses;
    if (!ScanContext::validSectorSize(bytesPerSector) || startByte_ >= bytesPerSector
        || windowStart / bytesPerSector > UINT64_MAX - sector_) {
        SystemLog::log(format("Refused a read of %@ sectors of %@ bytes at sector %@ of %@",
            kBytes / std::max<uint32_t>(bytesPerSector, 1), bytesPerSector, sector_, LogText::escaped(path_)));
        return false;
    }
    uint64_t sector = sector_ + windowStart / bytesPerSector;
    uint32_t count = kBytes / bytesPerSector;
    ++reads_;
    bool ok;
    // The flag lives in the context, so windows that share a context also share the one alert.
    if (!context_.readErrorAlertShown) {
        ok = reader_.readSaveSector(sector, count, bytesPerSector, buffer_, path_);
        if (!ok)
            context_.readErrorAlertShown = true;
    } else {
        int error = 0;
        ok = DeviceReads::readSectors({path_, sector, count, bytesPerSector, buffer_}, error) == DeviceReads::Status::Ok;
        if (!ok)
            SystemLog::log(format("Unable to read from the drive %@ error: %d", LogText::escaped(path_), error));
    }
    if (ok)
        windowStart_ = windowStart;
    return ok;
}

bool ReadWindow::load(uint64_t offset)
{
    if (offset > kMaxOffset)
        return false;
    uint64_t at = startByte_ + offset;
    uint32_t bytesPerSector = std::max<uint32_t>(context_.u32BytesInSectorForScanClasses, 1);
    // Reads even when the offset is already in memory. For position 70000 with 512-byte sectors,
    // Aligned starts at 65536 and Sliding at 69632.
    return readAt(placement_ == Placement::Aligned ? at / kBytes * kBytes : at / bytesPerSector * bytesPerSector);
}

std::optional<size_t> ReadWindow::ensure(uint64_t offset, size_t count)
{
    if (offset > kMaxOffset || count > kLongestRun)
        return std::nullopt;
    uint64_t at = startByte_ + offset;
    // The whole range must lie in the window; holding just its first byte is not enough.
    if (windowStart_ && at >= *windowStart_ && at + count <= *windowStart_ + kBytes)
        return static_cast<size_t>(at - *windowStart_);
    uint32_t bytesPerSector = std::max<uint32_t>(context_.u32BytesInSectorForScanClasses, 1);
    uint64_t start = at / bytesPerSector * bytesPerSector;
    // An aligned window is used only when it holds the first and last byte. Four bytes at 65534
    // cross the boundary, so with 512-byte sectors the window starts at 65024 instead.
    if (placement_ == Placement::Aligned && at / kBytes == (at + count - 1) / kBytes)
        start = at / kBytes * kBytes;
    if (!readAt(start))
        return std::nullopt;
    return static_cast<size_t>(at - start);
}

template <class T>
std::optional<T> ReadWindow::value(uint64_t offset, size_t width, T (ByteView::*reader)(size_t) const)
{
    // The range must be present before the view is read, and width must match the number of bytes
    // the reader takes.
    auto at = ensure(offset, width);
    return at ? std::optional<T>((view().*reader)(*at)) : std::nullopt;
}

std::optional<uint8_t> ReadWindow::u8(uint64_t offset)
{
    return value(offset, 1, &ByteView::u8);
}

std::optional<uint16_t> ReadWindow::be16(uint64_t offset)
{
    return value(offset, 2, &ByteView::be16);
}

std::optional<uint32_t> ReadWindow::be24(uint64_t offset)
{
    return value(offset, 3, &ByteView::be24);
}

std::optional<uint32_t> ReadWindow::be32(uint64_t offset)
{
    return value(offset, 4, &ByteView::be32);
}

std::optional<uint16_t> ReadWindow::le16(uint64_t offset)
{
    return value(offset, 2, &ByteView::le16);
}

std::optional<uint32_t> ReadWindow::le24(uint64_t offset)
{
    return value(offset, 3, &ByteView::le24);
}

std::optional<uint32_t> ReadWindow::le32(uint64_t offset)
{
    return value(offset, 4, &ByteView::le32);
}

std::optional<uint32_t> ReadWindow::readerRule(uint64_t offset, uint32_t byteOffset, size_t width)
{
    if (offset > kMaxOffset || byteOffset > kBytes)
        return std::nullopt;
    uint64_t top = offset + byteOffset;
    // With byteOffset 0 the value is big-endian from offset. Otherwise the bytes are taken
    // backwards from top, so offset 100 with byteOffset 3 and width 4 reads 103 down to 100, a
    // little-endian value at 100.
    uint64_t low = byteOffset == 0 ? offset : (top >= width - 1 ? top - (width - 1) : 0);
    uint64_t high = byteOffset == 0 ? offset + width - 1 : top;
    // Bringing in the whole range first lets the single-byte reads below use one window.
    if (!ensure(low, static_cast<size_t>(high - low + 1)))
        return std::nullopt;
    uint32_t value = 0;
    for (size_t k = 0; k < width; ++k) {
        // With top at 1 and width 4, bytes 1 and 0 are read and the last two places are filled
        // with 0.
        bool beforeStart = byteOffset != 0 && top < k;
        uint64_t at = byteOffset == 0 ? offset + k : top - k;
        auto byte = beforeStart ? std::optional<uint8_t>(0) : u8(at);
        if (!byte)
            return std::nullopt;
        value = value << 8 | *byte;
    }
    return value;
}

std::optional<uint32_t> ReadWindow::fourByteRead(uint64_t offset, uint32_t byteOffset)
{
    return readerRule(offset, byteOffset, 4);
}

std::optional<uint32_t> ReadWindow::twoByteRead(uint64_t offset, uint32_t byteOffset)
{
    return readerRule(offset, byteOffset, 2);
}

std::optional<std::span<const uint8_t>> ReadWindow::bytes(uint64_t offset, size_t count)
{
    auto at = ensure(offset, count);
    if (!at)
        return std::nullopt;
    // The span points into buffer_, so it must be used before another access moves the window.
    return std::span<const uint8_t>(buffer_).subspan(*at, count);
}

std::optional<uint64_t> ReadWindow::find(uint8_t value, uint64_t from, uint64_t to)
{
    while (from < to) {
        auto at = ensure(from, 1);
        if (!at)
            return std::nullopt;
        // Searches only what is both in the range and in the window: from position 100 at most
        // 65436 bytes, after which the next round moves the window. A failed read gives nullopt,
        // which keeps it apart from "not found".
        size_t span = static_cast<size_t>(std::min<uint64_t>(to - from, kBytes - *at));
        const uint8_t* begin = buffer_.data() + *at;
        if (const void* hit = std::memchr(begin, value, span))
            return from + static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - begin);
        from += span;
    }
    return to;
}

std::optional<uint64_t> ReadWindow::windowSector() const
{
    if (!windowStart_)
        return std::nullopt;
    return sector_ + *windowStart_ / context_.u32BytesInSectorForScanClasses;
}

uint64_t ReadWindow::endOfReadAt(uint64_t offset) const
{
    uint64_t at = startByte_ + offset;
    uint32_t bytesPerSector = std::max<uint32_t>(context_.u32BytesInSectorForScanClasses, 1);
    // The rounding must match load's, since this foretells its window without reading. Sliding
    // with 512-byte sectors and start byte 0, offset 1000 gives 512 + 65536 = 66048.
    uint64_t start = placement_ == Placement::Aligned ? at / kBytes * kBytes : at / bytesPerSector * bytesPerSector;
    return start + kBytes - startByte_;
}
