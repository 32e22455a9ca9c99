#pragma once

#include <cstddef>
#include <cstdint>

// One entry of an Apple partition map, 512 bytes big-endian, one per sector from sector 1.
// The map's block numbers are taken as device sectors.
struct PartitionMap {
    uint16_t signature;  // 0x504D "PM"
    uint16_t pad;
    uint32_t mapEntryCount;
    uint32_t partitionStart;
    uint32_t partitionSectorCount;
    char partitionName[32];  // zero-terminated when shorter
    char partitionType[32];  // "Apple_HFS", "Apple_HFSX", ...
    uint8_t rest[432];
};
static_assert(sizeof(PartitionMap) == 512);
static_assert(offsetof(PartitionMap, partitionName) == 16);
static_assert(offsetof(PartitionMap, partitionType) == 48);
