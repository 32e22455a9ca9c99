#pragma once

#include <cstdint>

// Where a raw search carves: units of sectorsPerUnit sectors (a sector, an allocation block
// or a cluster), unit u beginning at device sector firstSector + sectorsPerUnit × u, and
// units units in all. Nothing past the last unit is tested or read as a unit's bytes.
struct CarvingArea {
    uint64_t firstSector = 0;
    uint32_t sectorsPerUnit = 1;
    uint64_t units = 0;

    uint64_t sectorOf(uint64_t unit) const { return firstSector + unit * sectorsPerUnit; }
    uint64_t endSector() const { return sectorOf(units); }
};
