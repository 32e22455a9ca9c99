#pragma once

#include <cstdint>

// The 14 bytes at the start of every B-tree node. Record i's offset is the big-endian
// 16-bit value at nodeSize - 2 * (i + 1). Packed: 14 bytes, no tail padding.
#pragma pack(push, 1)
struct BTNodeDescriptor_ {
    uint32_t fLink;
    uint32_t bLink;
    int8_t kind;
    uint8_t height;
    uint16_t numRecords;
    uint16_t reserved;
};
#pragma pack(pop)

static_assert(sizeof(BTNodeDescriptor_) == 14);

inline constexpr int8_t kBTLeafNode = -1;
inline constexpr int8_t kBTIndexNode = 0;
inline constexpr int8_t kBTHeaderNode = 1;
inline constexpr int8_t kBTMapNode = 2;
