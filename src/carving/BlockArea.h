#pragma once

#include <cstdint>

class DMedia;
class Volume;

// The sectors a catalogue validator may read: count sectors from device sector firstSector,
// in which volume-relative sector h is device sector firstSector + h. Nothing outside is
// read for a hit, and no length reaches past its end.
struct BlockArea {
    uint64_t firstSector = 0;
    uint64_t sectors = 0;

    // The volume's allocation blocks: blockSize × totalBlocks sectors from HPlusVolStart
    // (none for a blockSize below 1).
    static BlockArea ofBlocks(const Volume& volume);
    // Every sector of the medium from HPlusVolStart on: a whole disk's search, whose
    // totalBlocks counts only the searched range.
    static BlockArea ofMedium(const DMedia& media);

    // The sectors from volume-relative sector h to the end; 0 at or past it.
    uint64_t sectorsFrom(uint64_t h) const { return h < sectors ? sectors - h : 0; }
};
