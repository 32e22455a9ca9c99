#pragma once

#include <cstddef>
#include <cstdint>

// One GPT entry, the first 128 bytes of an entry slot, little-endian.
struct GUIDPartitionTableEntry {
    // The type GUID as two 8-byte halves; once converted each compares as its bytes read
    // in disk order. A first half of 0 marks an empty entry.
    uint64_t typeGUID[2];
    uint8_t uniqueGUID[16];
    uint64_t firstLBA;
    uint64_t lastLBA;  // inclusive
    uint64_t attributes;
    char16_t name[36];  // UTF-16LE, zero-padded
};
static_assert(sizeof(GUIDPartitionTableEntry) == 128);
static_assert(offsetof(GUIDPartitionTableEntry, firstLBA) == 32);
static_assert(offsetof(GUIDPartitionTableEntry, name) == 56);
