#pragma once

#include <cstdint>
#include <span>
#include <vector>

class Volume;

// The journal of a Volume (journalStart, journalSize) as its searches read it: sector by
// sector in journal order, served from reads of 1 MiB; a large read that fails is read again
// sector by sector, and a sector that cannot be read is reported as such, never filled with
// the bytes of another read. The journal is a ring: transactions run from the end of the
// journal header to the journal's end and go on after the header, so a node copy may be cut
// in two there; ranges are read inside the journal only, wrapped that way. Spans stay valid
// until the next call. Scan thread.
class JournalReader {
public:
    // lookBehind: how many sectors before the last sector asked for a range may begin.
    JournalReader(const Volume& volume, uint32_t lookBehind);

    uint64_t sectors() const { return sectors_; }
    // The sectors of the journal header, where no transaction lies: from the header's own
    // jhdr_size when its magic is there in either byte order, else one sector.
    uint64_t headerSectors() const { return headerSectors_; }
    uint32_t sectorBytes() const { return sectorBytes_; }

    // Sector i of the journal; empty when it could not be read or lies beyond the journal.
    std::span<const uint8_t> sector(uint64_t i);
    // count sectors (at most 1 MiB) of the ring ending with sector last, or beginning with
    // sector first; empty when they do not fit the ring or one of them could not be read.
    std::span<const uint8_t> endingAt(uint64_t last, uint64_t count);
    std::span<const uint8_t> startingAt(uint64_t first, uint64_t count);

private:
    struct Piece {
        uint64_t first;
        uint64_t count;
    };
    // The window holds [first, first + count); when it did not, it is read again from
    // first − behind.
    void ensure(uint64_t first, uint64_t count, uint64_t behind);
    void fill(uint64_t first, uint64_t count);
    // The pieces' bytes in a row; empty when a sector of them could not be read.
    std::span<const uint8_t> gather(std::span<const Piece> pieces);
    void readHeaderSize();

    const Volume& v_;
    uint64_t firstDeviceSector_ = 0;
    uint64_t sectors_ = 0;
    uint64_t headerSectors_ = 0;
    uint32_t sectorBytes_ = 0;
    uint64_t windowSectors_ = 0;
    uint64_t lookBehind_ = 0;
    uint64_t windowFirst_ = 0;
    uint64_t windowCount_ = 0;
    std::vector<uint8_t> window_;
    std::vector<bool> readable_;
    std::vector<uint8_t> gathered_;
};
