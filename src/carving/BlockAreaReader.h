#pragma once

#include "BlockArea.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class DMedia;

// How a catalogue validator reads the file it checks: whole sectors through the medium's scan
// read (DMedia::readSector, and so through the read session or the chunk the carving loop
// holds), in windows of a fixed number of sectors, never outside the block area. Values are
// asked for by their byte offset in the file; one that is not wholly in the window in
// memory makes the window move to the sector that holds its first byte, so a window one
// sector larger than a walk's step holds every field the step reads.
//
// An access gives nothing when its bytes lie past the area's end or the read fails, and the
// reader says which (miss); a walk then ends with the length it reached, so no walk goes on
// over bytes that were not read. Scan thread only.
class BlockAreaReader {
public:
    static constexpr uint32_t kMaxWindowSectors = 64;

    enum class Miss { None, AreaEnd, ReadFailed };

    // The file that begins at volume-relative sector atBlock of area, read windowSectors
    // (1 to kMaxWindowSectors) sectors at a time. A sector size the reads refuse reads
    // nothing. The medium must outlive the reader.
    BlockAreaReader(const DMedia& media, const BlockArea& area, uint64_t atBlock, uint32_t windowSectors);
    BlockAreaReader(const BlockAreaReader&) = delete;
    BlockAreaReader& operator=(const BlockAreaReader&) = delete;

    // The window that begins at sector fileSector of the file: windowSectors sectors, fewer
    // where the area ends.
    std::optional<std::span<const uint8_t>> window(uint64_t fileSector);

    std::optional<uint8_t> u8(uint64_t offset);
    std::optional<uint16_t> be16(uint64_t offset);
    std::optional<uint16_t> le16(uint64_t offset);
    std::optional<uint32_t> be32(uint64_t offset);
    std::optional<uint32_t> le32(uint64_t offset);
    // count bytes at offset. A value that runs past the window read at the sector of its
    // first byte gives nothing, as one past the area's end does.
    std::optional<std::span<const uint8_t>> bytes(uint64_t offset, size_t count);

    // The forward search for an end mark: windows from fileSector fromSector on, each
    // advanced by one sector less than it holds, so that a mark that begins in a window's
    // last but one sector and runs into the next is still seen; in each window the mark may
    // begin at offsets below (windowSectors - 1) × sector, in the first from fromByte on.
    // Before each window the stop request is polled, and a window whose last sector would
    // lie at or past the area's end is not read. offset: the mark's offset in the file when
    // Found, else the offset of the window the search ended at.
    struct Search {
        enum class End { Found, Limit, Stopped, AreaEnd, ReadFailed };
        End end = End::Limit;
        uint64_t offset = 0;
    };
    // Searches while the window's sector is below endSector; the mark is at most a sector
    // and a byte long.
    Search findForward(uint64_t fromSector, uint64_t fromByte, uint64_t endSector, std::span<const uint8_t> mark);
    // As findForward, for a mark that counts only where the byte `behind` places before it
    // (1 to kMaxBehind) is one of `preceding`. The bytes before a window are carried from
    // the one before it; before the first window there are none.
    static constexpr size_t kMaxBehind = 8;
    Search findForwardAfter(uint64_t fromSector, uint64_t fromByte, uint64_t endSector, std::span<const uint8_t> mark,
        size_t behind, std::span<const uint8_t> preceding);

    uint32_t bytesPerSector() const { return bytesPerSector_; }
    // The bytes of the file that lie inside the area.
    uint64_t bytesInArea() const { return fileSectors_ * bytesPerSector_; }
    uint64_t cutToArea(uint64_t length) const { return length < bytesInArea() ? length : bytesInArea(); }
    // Why the last access that gave nothing did; None after one that gave something.
    Miss miss() const { return miss_; }
    // The medium's stop request (a Volume's stopTreeThread).
    bool stopRequested() const;
    // How many windows have been read (tests count them).
    int reads() const { return reads_; }

private:
    // The position of offset in the buffer once [offset, offset + count) is in memory.
    std::optional<size_t> ensure(uint64_t offset, size_t count);
    Search search(uint64_t fromSector, uint64_t fromByte, uint64_t endSector, std::span<const uint8_t> mark,
        size_t behind, std::span<const uint8_t> preceding);

    const DMedia& media_;
    uint64_t deviceSector_;
    uint64_t fileSectors_;
    uint32_t bytesPerSector_;
    uint32_t windowSectors_;
    std::vector<uint8_t> buffer_;
    // The window in memory: its first sector in the file and the bytes it holds.
    std::optional<uint64_t> loadedSector_;
    size_t loadedBytes_ = 0;
    Miss miss_ = Miss::None;
    int reads_ = 0;
};
