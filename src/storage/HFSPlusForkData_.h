#pragma once

#include <cstdint>

// HFS+ fork data and its extents, as stored (docs/formats/hfsplus.md). Read into these
// structures and converted to host order in place; fields a conversion leaves alone keep
// their disk order.
#pragma pack(push, 1)

struct HFSPlusExtentDescriptor_ {
    uint32_t startBlock;
    uint32_t blockCount;
};

// Eight descriptors; those in use come first, the first with startBlock 0 ends the list.
struct HFSPlusExtentRecord_ {
    HFSPlusExtentDescriptor_ descriptors[8];
};

struct HFSPlusForkData_ {
    uint64_t logicalSize;
    uint32_t clumpSize;
    uint32_t totalBlocks;
    HFSPlusExtentRecord_ extents;
};

#pragma pack(pop)

static_assert(sizeof(HFSPlusExtentDescriptor_) == 8);
static_assert(sizeof(HFSPlusExtentRecord_) == 64);
static_assert(sizeof(HFSPlusForkData_) == 80);
