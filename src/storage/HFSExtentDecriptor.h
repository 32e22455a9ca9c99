#pragma once

#include <cstdint>

// One run of allocation blocks of a plain HFS volume.
struct HFSExtentDecriptor {
    uint16_t xdrStABN;     // first allocation block
    uint16_t xdrNumABlks;  // number of blocks
};
static_assert(sizeof(HFSExtentDecriptor) == 4);

// The first three extents of a file of a plain HFS volume.
using ExtentDataRecord = HFSExtentDecriptor[3];
