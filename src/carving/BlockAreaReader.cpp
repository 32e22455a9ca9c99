/*
 * Reads a file's bytes out of a block area through one buffer of a few sectors, with offsets
 * counted from the file's first sector. Loading happens in window alone; ensure turns a byte range
 * into a buffer position for the typed getters, and search walks overlapping windows to find a
 * mark. A failed access returns nothing and leaves its reason in miss_. Returned spans point into
 * the shared buffer, so the next load overwrites them.
 */
#include "BlockAreaReader.h"

#include "ByteView.h"
#include "DMedia.h"
#include "DeviceReads.h"

#include <algorithm>
#include <array>
#include <cstring>

// An invalid sector size is kept as 0, which makes later reads report ReadFailed. A start that
// would wrap leaves no sectors, so they report AreaEnd.
BlockAreaReader::BlockAreaReader(const DMedia& media, const BlockArea& area, uint64_t atBlock, uint32_t windowSectors)
    : media_(media), deviceSector_(0), fileSectors_(0),
      bytesPerSector_(DeviceReads::isValidSectorSize(media.u32BytesInSector) ? media.u32BytesInSector : 0),
      windowSectors_(std::clamp<uint32_t>(windowSectors, 1, kMaxWindowSectors))
{
    if (bytesPerSector_ == 0 || atBlock > UINT64_MAX - area.firstSector)
        return;
    deviceSector_ = area.firstSector + atBlock;
    // Neither device sectors nor byte offsets of the file wrap.
    fileSectors_ = std::min({area.sectorsFrom(atBlock), UINT64_MAX - deviceSector_, UINT64_MAX / bytesPerSector_});
    buffer_.assign(size_t(windowSectors_) * bytesPerSector_, 0);
}

bool BlockAreaReader::stopRequested() const
{
    return media_.stopRequested();
}

std::optional<std::span<const uint8_t>> BlockAreaReader::window(uint64_t fileSector)
{
    if (bytesPerSector_ == 0) {
        miss_ = Miss::ReadFailed;
        return std::nullopt;
    }
    if (fileSector >= fileSectors_) {
        miss_ = Miss::AreaEnd;
        return std::nullopt;
    }
    // Only the exact start sector counts as loaded; one in the middle of the window is read anew.
    if (loadedSector_ != fileSector) {
        // Forgotten before the read, since a failed one may leave the buffer partly overwritten.
        loadedSector_.reset();
        uint64_t count = std::min<uint64_t>(windowSectors_, fileSectors_ - fileSector);
        size_t bytes = static_cast<size_t>(count) * bytesPerSector_;
        ++reads_;
        if (!media_.readSector(deviceSector_ + fileSector, static_cast<int>(count), std::span(buffer_).first(bytes))) {
            miss_ = Miss::ReadFailed;
            return std::nullopt;
        }
        loadedSector_ = fileSector;
        loadedBytes_ = bytes;
    }
    miss_ = Miss::None;
    return std::span<const uint8_t>(buffer_).first(loadedBytes_);
}

std::optional<size_t> BlockAreaReader::ensure(uint64_t offset, size_t count)
{
    if (bytesPerSector_ == 0) {
        miss_ = Miss::ReadFailed;
        return std::nullopt;
    }
    if (count == 0 || count > buffer_.size() || offset > UINT64_MAX - count) {
        miss_ = Miss::AreaEnd;
        return std::nullopt;
    }
    uint64_t sector = offset / bytesPerSector_;
    // With 512-byte sectors and four of them loaded from sector 2, bytes 1024 to 3071 are held.
    // Two bytes at 3070 are served from memory; four bytes there reload from sector 5 and start at
    // position 510.
    bool held =
        loadedSector_ && sector >= *loadedSector_ && offset + count <= *loadedSector_ * bytesPerSector_ + loadedBytes_;
    if (!held && !window(sector))
        return std::nullopt;
    uint64_t at = offset - *loadedSector_ * bytesPerSector_;
    // Cut by the area's end, or longer than the window holds from the value's sector on.
    if (at + count > loadedBytes_) {
        miss_ = Miss::AreaEnd;
        return std::nullopt;
    }
    miss_ = Miss::None;
    return static_cast<size_t>(at);
}

std::optional<uint8_t> BlockAreaReader::u8(uint64_t offset)
{
    auto at = ensure(offset, 1);
    return at ? std::optional<uint8_t>(buffer_[*at]) : std::nullopt;
}

std::optional<uint16_t> BlockAreaReader::be16(uint64_t offset)
{
    auto at = ensure(offset, 2);
    return at ? std::optional<uint16_t>(ByteView(buffer_).be16(*at)) : std::nullopt;
}

std::optional<uint16_t> BlockAreaReader::le16(uint64_t offset)
{
    auto at = ensure(offset, 2);
    return at ? std::optional<uint16_t>(ByteView(buffer_).le16(*at)) : std::nullopt;
}

std::optional<uint32_t> BlockAreaReader::be32(uint64_t offset)
{
    auto at = ensure(offset, 4);
    return at ? std::optional<uint32_t>(ByteView(buffer_).be32(*at)) : std::nullopt;
}

std::optional<uint32_t> BlockAreaReader::le32(uint64_t offset)
{
    auto at = ensure(offset, 4);
    return at ? std::optional<uint32_t>(ByteView(buffer_).le32(*at)) : std::nullopt;
}

std::optional<std::span<const uint8_t>> BlockAreaReader::bytes(uint64_t offset, size_t count)
{
    auto at = ensure(offset, count);
    if (!at)
        return std::nullopt;
    return std::span<const uint8_t>(buffer_).subspan(*at, count);
}

BlockAreaReader::Search BlockAreaReader::findForward(uint64_t fromSector, uint64_t fromByte, uint64_t endSector,
    std::span<const uint8_t> mark)
{
    return search(fromSector, fromByte, endSector, mark, 0, {});
}

BlockAreaReader::Search BlockAreaReader::findForwardAfter(uint64_t fromSector, uint64_t fromByte, uint64_t endSector,
    std::span<const uint8_t> mark, size_t behind, std::span<const uint8_t> preceding)
{
    // Unusable arguments end the search without a read.
    if (behind == 0 || behind > kMaxBehind || preceding.empty())
        return {Search::End::Limit, 0};
    return search(fromSector, fromByte, endSector, mark, behind, preceding);
}

BlockAreaReader::Search BlockAreaReader::search(uint64_t fromSector, uint64_t fromByte, uint64_t endSector,
    std::span<const uint8_t> mark, size_t behind, std::span<const uint8_t> preceding)
{
    using End = Search::End;
    // The last sector of each window is only an overlap, so a mark starting at the last examined
    // byte can be compared in memory. With four 512-byte sectors, 1536 bytes are examined and a
    // mark at byte 1535 may be 513 bytes long. A one-sector window could never advance.
    uint64_t advance = windowSectors_ - 1;
    if (bytesPerSector_ == 0)
        return {End::ReadFailed, 0};
    if (advance == 0 || mark.empty() || mark.size() > size_t(bytesPerSector_) + 1)
        return {End::Limit, 0};
    size_t examined = static_cast<size_t>(advance) * bytesPerSector_;
    // Saturates, because the caller's sector may lie beyond any valid byte offset.
    auto offsetOf = [this](uint64_t sector) {
        return sector <= UINT64_MAX / bytesPerSector_ ? sector * bytesPerSector_ : UINT64_MAX;
    };
    // The bytes just before the window in memory, when the window before it was read.
    std::array<uint8_t, kMaxBehind> carried{};
    bool carriedValid = false;
    auto precededBy = [&](const uint8_t* base, size_t o) {
        if (behind == 0)
            return true;
        std::optional<uint8_t> b;
        if (o >= behind)
            b = base[o - behind];
        else if (carriedValid)
            b = carried[kMaxBehind - behind + o];
        // For behind 3 and a hit at position 1, the byte wanted lies two before the window, at
        // carried[kMaxBehind - 2]. In the first window such a byte is unknown and the hit is
        // rejected.
        return b && std::find(preceding.begin(), preceding.end(), *b) != preceding.end();
    };
    uint64_t w = fromSector;
    size_t start = static_cast<size_t>(std::min<uint64_t>(fromByte, examined));
    // The limit is tested only where a window starts, so a hit may lie past endSector.
    while (w < endSector) {
        uint64_t reached = offsetOf(w);
        if (stopRequested())
            return {End::Stopped, reached};
        // Only full windows are searched, which keeps every comparison inside loaded bytes; a
        // shorter remainder ends the search.
        if (w >= fileSectors_ || fileSectors_ - w <= advance)
            return {End::AreaEnd, reached};
        auto bytes = window(w);
        if (!bytes)
            return {End::ReadFailed, reached};
        const uint8_t* base = bytes->data();
        for (size_t o = start; o < examined;) {
            const void* hit = std::memchr(base + o, mark[0], examined - o);
            if (!hit)
                break;
            o = static_cast<size_t>(static_cast<const uint8_t*>(hit) - base);
            if (std::memcmp(base + o, mark.data(), mark.size()) == 0 && precededBy(base, o))
                return {End::Found, reached + o};
            // Moves on by one byte, so overlapping candidates are not skipped.
            ++o;
        }
        std::memcpy(carried.data(), base + examined - kMaxBehind, kMaxBehind);
        carriedValid = true;
        w += advance;
        start = 0;
    }
    return {End::Limit, offsetOf(w)};
}
