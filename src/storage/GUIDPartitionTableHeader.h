#pragma once

#include <cstddef>
#include <cstdint>

// The GPT header, 512 bytes at the start of sector 1, little-endian. Neither CRC is checked.
struct GUIDPartitionTableHeader {
    uint64_t signature;  // once converted, the bytes "EFI PART" read in order
    uint32_t revision;
    uint32_t headerSize;
    uint32_t headerCRC32;
    uint32_t reserved;
    uint64_t myLBA;
    uint64_t alternateLBA;
    uint64_t firstUsableLBA;
    uint64_t lastUsableLBA;
    uint8_t diskGUID[16];
    uint64_t entryArrayLBA;  // first sector of the entry array
    uint32_t numberOfEntries;
    uint32_t sizeOfEntry;  // bytes
    uint32_t entryArrayCRC32;
    uint8_t reserved2[420];
};
static_assert(sizeof(GUIDPartitionTableHeader) == 512);
static_assert(offsetof(GUIDPartitionTableHeader, entryArrayLBA) == 72);
static_assert(offsetof(GUIDPartitionTableHeader, numberOfEntries) == 80);
static_assert(offsetof(GUIDPartitionTableHeader, sizeOfEntry) == 84);
static_assert(offsetof(GUIDPartitionTableHeader, reserved2) == 92);
