/*
 * Serves journal sectors and runs of sectors from one window of read data, with a flag per sector
 * telling whether it was read. Requests are checked against the journal's bounds, then the window
 * is moved if it does not cover them, and a span into it is returned. A run that crosses the
 * journal's end is joined in a second buffer. Both buffers are reused, so a later call can
 * overwrite what an earlier span shows.
 */
#include "JournalReader.h"

#include "ByteReaders.h"
#include "DeviceReads.h"
#include "Volume.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint64_t kReadBytes = 1 << 20;
constexpr uint32_t kJournalMagic = 0x4A4E4C78;
constexpr size_t kHeaderSizeAt = 40;

} // namespace

JournalReader::JournalReader(const Volume& v, uint32_t lookBehind) : v_(v), lookBehind_(lookBehind)
{
    // Without a valid sector size every count stays 0, so requests come back empty before any
    // division or read.
    if (!DeviceReads::isValidSectorSize(v.u32BytesInSector))
        return;
    sectorBytes_ = v.u32BytesInSector;
    firstDeviceSector_ = v.HPlusVolStart + v.journalStart / sectorBytes_;
    sectors_ = v.journalSize / sectorBytes_;
    windowSectors_ = std::max<uint64_t>(1, kReadBytes / sectorBytes_);
    // Comes last because it reads sector 0 through the window, which needs the sizes set above.
    readHeaderSize();
}

void JournalReader::readHeaderSize()
{
    headerSectors_ = std::min<uint64_t>(1, sectors_);
    std::span<const uint8_t> header = sector(0);
    if (header.empty())
        return;
    const bool little = readLE32(header.data()) == kJournalMagic;
    if (!little && readBE32(header.data()) != kJournalMagic)
        return;
    const uint64_t bytes = little ? readLE32(header.data() + kHeaderSizeAt) : readBE32(header.data() + kHeaderSizeAt);
    // The size is taken only when it is whole sectors and leaves at least one for transactions:
    // 4096 bytes in 512-byte sectors give 8. Otherwise the one-sector default stands.
    if (bytes >= sectorBytes_ && bytes % sectorBytes_ == 0 && bytes / sectorBytes_ < sectors_)
        headerSectors_ = bytes / sectorBytes_;
}

std::span<const uint8_t> JournalReader::sector(uint64_t i)
{
    if (i >= sectors_)
        return {};
    // A window moved here starts lookBehind_ sectors early, so endingAt for a run of up to
    // lookBehind_ + 1 sectors ending at i needs no new read unless it wraps.
    ensure(i, 1, lookBehind_);
    if (!readable_[i - windowFirst_])
        return {};
    return std::span<const uint8_t>(window_).subspan((i - windowFirst_) * sectorBytes_, sectorBytes_);
}

std::span<const uint8_t> JournalReader::endingAt(uint64_t last, uint64_t count)
{
    const uint64_t h = headerSectors_;
    if (count == 0 || count > windowSectors_ || last < h || last >= sectors_ || count > sectors_ - h)
        return {};
    if (last + 1 - h >= count) {
        const std::array<Piece, 1> whole{{{last + 1 - count, count}}};
        return gather(whole);
    }
    // With 10 sectors, a 1-sector header, last 2 and count 4, head is 2 and tail is 2: sectors 8
    // and 9 come first, then 1 and 2. The count check above keeps the two pieces from overlapping.
    const uint64_t head = last + 1 - h;
    const uint64_t tail = count - head;
    const std::array<Piece, 2> wrapped{{{sectors_ - tail, tail}, {h, head}}};
    return gather(wrapped);
}

std::span<const uint8_t> JournalReader::startingAt(uint64_t first, uint64_t count)
{
    const uint64_t h = headerSectors_;
    if (count == 0 || count > windowSectors_ || first < h || first >= sectors_ || count > sectors_ - h)
        return {};
    if (count <= sectors_ - first) {
        const std::array<Piece, 1> whole{{{first, count}}};
        return gather(whole);
    }
    const uint64_t toEnd = sectors_ - first;
    const std::array<Piece, 2> wrapped{{{first, toEnd}, {h, count - toEnd}}};
    return gather(wrapped);
}

std::span<const uint8_t> JournalReader::gather(std::span<const Piece> pieces)
{
    auto readableHere = [&](const Piece& p) {
        ensure(p.first, p.count, 0);
        const auto from = readable_.begin() + long(p.first - windowFirst_);
        return std::all_of(from, from + long(p.count), [](bool ok) { return ok; });
    };
    // One piece inside the window is handed out in place.
    if (pieces.size() == 1) {
        if (!readableHere(pieces[0]))
            return {};
        return std::span<const uint8_t>(window_).subspan((pieces[0].first - windowFirst_) * sectorBytes_,
            pieces[0].count * sectorBytes_);
    }
    // Each piece is copied before the next is looked up, because that lookup may replace the
    // window.
    gathered_.clear();
    for (const Piece& p : pieces) {
        if (!readableHere(p))
            return {};
        const uint8_t* from = window_.data() + (p.first - windowFirst_) * sectorBytes_;
        gathered_.insert(gathered_.end(), from, from + p.count * sectorBytes_);
    }
    return gathered_;
}

void JournalReader::ensure(uint64_t first, uint64_t count, uint64_t behind)
{
    if (first >= windowFirst_ && first + count <= windowFirst_ + windowCount_)
        return;
    // The start stops at sector 0 and the length at the journal's end. The window grows beyond its
    // usual size when the look-behind and the request together need more.
    const uint64_t from = first - std::min(first, behind);
    fill(from, std::min(std::max(windowSectors_, first + count - from), sectors_ - from));
}

void JournalReader::fill(uint64_t first, uint64_t count)
{
    windowFirst_ = first;
    windowCount_ = count;
    // The reads fill every byte asked for, zeros where they fail.
    window_.resize(count * sectorBytes_);
    readable_.assign(count, true);
    if (v_.readSector(firstDeviceSector_ + first, int(count), window_))
        return;
    // Sector by sector, so that one bad sector costs only itself.
    for (uint64_t k = 0; k < count; ++k) {
        std::span<uint8_t> one(window_.data() + k * sectorBytes_, sectorBytes_);
        readable_[k] = v_.readSector(firstDeviceSector_ + first + k, 1, one);
    }
}
