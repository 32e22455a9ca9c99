/*
 * A unit is settled in stages: the used flags, then the known-file lookup, then its sectors in
 * turn, each shown to the photo method before the catalogue method. The step returned carries the
 * jump in units.
 */
#include "BlockSectorsCheck.h"

#include "PhotoMethodCheck.h"
#include "Volume.h"

BlockSectorsCheck::BlockSectorsCheck(const Volume& volume, CarvingArea area, RawSearchFrame& frame, Parts parts)
    : v_(volume), area_(area), frame_(frame), parts_(std::move(parts))
{
}

bool BlockSectorsCheck::inUse(const RawSearchFrame::Unit& unit)
{
    if (!parts_.used)
        return false;
    // One query serves a whole window of units: unit 85 at index 5 belongs to the window from 80,
    // as do units 80 to 119.
    const uint64_t first = unit.number - unit.index;
    if (flagsOf_ != first) {
        flags_.fill(1);
        parts_.used(first, flags_);
        flagsOf_ = first;
    }
    return flags_[unit.index] != 0;
}

RawSearchFrame::Step BlockSectorsCheck::test(const RawSearchFrame::Unit& unit)
{
    if (inUse(unit))
        return {};
    if (parts_.known && parts_.known(unit.number)) {
        if (parts_.countKnownUnit)
            frame_.countUnit(unit.number);
        return {};
    }
    const uint64_t bytesPerSector = v_.u32BytesInSector;
    const uint64_t sectorsPerUnit = area_.sectorsPerUnit;
    for (uint64_t s = 0; s < sectorsPerUnit; ++s) {
        if (v_.stopTreeThread.load())
            return {};
        frame_.countUnit(unit.number);
        const uint64_t sector = unit.sector + s;
        const std::span<const uint8_t> bytes = unit.bytes.subspan(size_t(s * bytesPerSector));
        if (parts_.photo) {
            const PhotoMethodCheck::Found found = parts_.photo->testSector(bytes, sector);
            if (found.size != 0) {
                // A find without skip takes just this sector, which the catalogue method then does
                // not see.
                if (!found.skip)
                    continue;
                // Both divisions round up: 5000 bytes in 512-byte sectors are 10 sectors, with 8
                // to a unit 2 units, and the step is 3.
                const uint64_t sectors = (found.size + bytesPerSector - 1) / bytesPerSector;
                // Past the file's last unit, whichever sector of this one it began at.
                return {(sectors + sectorsPerUnit - 1) / sectorsPerUnit + 1};
            }
        }
        if (parts_.catalogue) {
            const RawSearchFrame::Step hit = parts_.catalogue->test({unit.number, unit.index, sector, bytes});
            // Rounded down: 20 sectors with 8 to a unit move 2 units, while 5 sectors give 0 and
            // the next sector is tested.
            const uint64_t units = (hit.units > 1 ? hit.units : 0) / sectorsPerUnit;
            if (units != 0)
                return {units, true};
        }
    }
    return {};
}
