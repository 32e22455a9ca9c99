#pragma once

#include <cstdint>

// An extents-overflow B-tree key, ordered by fileID, then forkType, then startBlock. A
// leaf record's extent record (64 bytes) follows it; an index record's child node number.
struct HFSPlusExtentKey_ {
    uint16_t keyLength;
    uint8_t forkType;
    uint8_t pad;
    uint32_t fileID;
    uint32_t startBlock;
};

static_assert(sizeof(HFSPlusExtentKey_) == 12);

inline constexpr uint16_t kHFSPlusExtentKeyLength = 10;
inline constexpr uint8_t kHFSDataForkType = 0;
inline constexpr uint8_t kHFSResourceForkType = 0xFF;
