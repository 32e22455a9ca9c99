#pragma once

#include <cstdint>

// One run of allocation blocks of an HFS+ fork, in host order once converted.
struct HFSPlusExtentDescriptor_ {
    uint32_t startBlock;
    uint32_t blockCount;
};
static_assert(sizeof(HFSPlusExtentDescriptor_) == 8);

// The eight extents a fork or an extents-overflow record carries; the first one whose
// startBlock is 0 ends the list.
using HFSPlusExtentRecord_ = HFSPlusExtentDescriptor_[8];
