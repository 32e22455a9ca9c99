#pragma once

#include "HFSPlusExtentDescriptor_.h"

#include <cstddef>
#include <cstdint>

// Where an HFS+ fork lies: its length and its first eight extents.
struct HFSPlusForkData_ {
    uint64_t logicalSize;  // bytes
    uint32_t clumpSize;
    uint32_t totalBlocks;  // allocation blocks
    HFSPlusExtentRecord_ extents;
};
static_assert(sizeof(HFSPlusForkData_) == 80);
static_assert(offsetof(HFSPlusForkData_, extents) == 16);
