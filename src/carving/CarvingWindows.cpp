/*
 * Supplies windows of kUnits units, each followed by slack bytes for a key that runs over the
 * window's end. Windows are cut from a larger chunk in buffer_, taken from the read-ahead or read
 * directly; when a chunk cannot be read, its windows are read one by one, so a bad spot costs only
 * the windows that touch it. The session answers reads from the chunk held, so serving is switched
 * off before buffer_ changes. A returned span holds its bytes until a later call refills the
 * buffer.
 */
#include "CarvingWindows.h"

#include "DMedia.h"
#include "DeviceReads.h"

#include <algorithm>
#include <cstring>

// A chunk size below one window still gives one window, and a single slack follows the chunk's
// last window.
CarvingWindows::CarvingWindows(const DMedia& media, CarvingArea area, uint64_t chunkBytes)
    : media_(media), area_(area), session_(media.cPath),
      unitBytes_(uint64_t(area.sectorsPerUnit) * media.u32BytesInSector), windowBytes_(unitBytes_ * kUnits),
      slackSectors_(media.u32BytesInSector ? (kSlackBytes + media.u32BytesInSector - 1) / media.u32BytesInSector : 0),
      windowsPerChunk_(std::max<uint64_t>(1, windowBytes_ ? chunkBytes / windowBytes_ : 1)),
      buffer_(size_t(windowsPerChunk_ * windowBytes_ + slackSectors_ * media.u32BytesInSector))
{
    readAhead_ = std::make_unique<ChunkReadAhead>(
        buffer_.size(), kChunksAhead, [this](ChunkReadAhead::Chunk& chunk) { readAhead(chunk); },
        [this](uint64_t position, uint64_t end) { return chunkUnitsFor(position, end); });
}

CarvingWindows::~CarvingWindows()
{
    // The read-ahead goes first, since its callbacks use this object and its session.
    readAhead_.reset();
    session_.serveFrom(0, {});
}

bool CarvingWindows::fits(const CarvingArea& area, uint32_t bytesPerSector)
{
    // The first test guards the division in the last, which keeps sectorOf(units), and so
    // endSector(), within 64 bits.
    return area.sectorsPerUnit > 0 && DeviceReads::isValidSectorSize(bytesPerSector)
        && uint64_t(area.sectorsPerUnit) * bytesPerSector * kUnits <= kMaxWindowBytes
        && area.units <= (UINT64_MAX - area.firstSector) / area.sectorsPerUnit;
}

CarvingWindows::Window CarvingWindows::window(uint64_t position, uint64_t end)
{
    // The whole window must fit: a chunk of three windows serves starts up to two windows in.
    // chunkUnits_ is 0 or at least kUnits, so the subtraction cannot wrap.
    if (chunkUnits_ && position >= chunkStart_ && position - chunkStart_ <= chunkUnits_ - kUnits)
        return windowAt(position);
    // Within a stretch whose chunk read failed, the chunk is not tried again.
    if (position < aloneUntil_)
        return readAlone(position);
    if (readChunk(position, end))
        return windowAt(position);
    if (Read why = failure(); why == Read::DeviceGone)
        return {why, {}};
    aloneUntil_ = position + chunkUnitsFor(position, end);
    return readAlone(position);
}

uint64_t CarvingWindows::chunkUnitsFor(uint64_t position, uint64_t end) const
{
    // Rounded up, then capped: two and a half windows left give 3, or 2 where a chunk holds 2. A
    // position at or past the end still gets one.
    uint64_t windows = end > position ? (end - position + kUnits - 1) / kUnits : 1;
    return std::clamp<uint64_t>(windows, 1, windowsPerChunk_) * kUnits;
}

CarvingWindows::Window CarvingWindows::windowAt(uint64_t position) const
{
    size_t at = size_t((position - chunkStart_) * unitBytes_);
    return {Read::Ok,
        std::span<const uint8_t>(buffer_).subspan(at, size_t(windowBytes_ + slackSectors_ * media_.u32BytesInSector))};
}

bool CarvingWindows::readChunk(uint64_t position, uint64_t end)
{
    // The old chunk is forgotten before buffer_ is overwritten; after a failed read chunkUnits_
    // stays 0, so no window is cut from it.
    session_.serveFrom(0, {});
    chunkUnits_ = 0;
    uint64_t units = chunkUnitsFor(position, end);
    uint64_t sector = area_.sectorOf(position);
    uint64_t sectorsRead = 0;
    if (!readAhead_->take(position, end, buffer_, sectorsRead)
        && !readClipped(sector, units * area_.sectorsPerUnit + slackSectors_, buffer_, sectorsRead))
        return false;
    chunkStart_ = position;
    chunkUnits_ = units;
    // Only the sectors inside the area are served, not the zeros that fill the buffer past its
    // end.
    session_.serveFrom(sector * media_.u32BytesInSector,
        std::span<const uint8_t>(buffer_).first(size_t(sectorsRead * media_.u32BytesInSector)));
    return true;
}

uint64_t CarvingWindows::sectorsWithin(uint64_t sector, uint64_t sectors) const
{
    // With an area ending at sector 1000, 64 sectors from 990 become 10.
    const uint64_t areaEnd = area_.endSector();
    return sector < areaEnd ? std::min(sectors, areaEnd - sector) : 0;
}

void CarvingWindows::readAhead(ChunkReadAhead::Chunk& chunk) const
{
    const uint64_t bytesPerSector = media_.u32BytesInSector;
    const uint64_t sector = area_.sectorOf(chunk.position);
    const uint64_t sectors = sectorsWithin(sector, chunk.units * area_.sectorsPerUnit + slackSectors_);
    const size_t bytes = size_t(sectors * bytesPerSector);
    std::memset(chunk.bytes.data() + bytes, 0, chunk.bytes.size() - bytes);
    DeviceReadOutcome out = session_.readAhead(sector * bytesPerSector, std::span<uint8_t>(chunk.bytes).first(bytes));
    // A short read is the device's end, zero-filled as DeviceReads fills it.
    if (out.ok && out.bytesRead < bytes)
        std::memset(chunk.bytes.data() + out.bytesRead, 0, bytes - size_t(out.bytesRead));
    // Counts the sectors asked for, including those zero-filled after a short read.
    chunk.sectorsRead = sectors;
    chunk.ok = out.ok;
}

CarvingWindows::Window CarvingWindows::readAlone(uint64_t position)
{
    session_.serveFrom(0, {});
    // A lone window is not a chunk, and 0 keeps the next call from cutting a window out of it.
    chunkUnits_ = 0;
    std::span<uint8_t> unitsPart = std::span<uint8_t>(buffer_).first(size_t(windowBytes_));
    std::span<uint8_t> slackPart =
        std::span<uint8_t>(buffer_).subspan(size_t(windowBytes_), size_t(slackSectors_ * media_.u32BytesInSector));
    uint64_t sector = area_.sectorOf(position);
    uint64_t sectorsRead = 0;
    if (!readClipped(sector, uint64_t(kUnits) * area_.sectorsPerUnit, unitsPart, sectorsRead))
        return {failure(), {}};
    // A key's bytes past the window may be missing; the window's own units are not.
    if (!readClipped(sector + uint64_t(kUnits) * area_.sectorsPerUnit, slackSectors_, slackPart, sectorsRead))
        std::memset(slackPart.data(), 0, slackPart.size());
    chunkStart_ = position;
    return {Read::Ok, std::span<const uint8_t>(buffer_).first(unitsPart.size() + slackPart.size())};
}

CarvingWindows::Read CarvingWindows::failure() const
{
    if (!session_.isOpen() || !DeviceReads::isDeviceListed(media_.path))
        return Read::DeviceGone;
    return Read::Failed;
}

bool CarvingWindows::readClipped(uint64_t sector, uint64_t sectors, std::span<uint8_t> into, uint64_t& sectorsRead)
{
    const uint64_t bytesPerSector = media_.u32BytesInSector;
    sectorsRead = sectorsWithin(sector, sectors);
    std::memset(into.data() + sectorsRead * bytesPerSector, 0, into.size() - size_t(sectorsRead * bytesPerSector));
    // A range wholly outside the area succeeds as zeros without a device read.
    return sectorsRead == 0
        || media_.readSector(sector, int(sectorsRead), into.first(size_t(sectorsRead * bytesPerSector)));
}
