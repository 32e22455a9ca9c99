#pragma once

#include <cstddef>
#include <cstdint>

// One of the four 16-byte partition entries of a master or extended boot record,
// little-endian. Packed: the entries start at byte 446 of the record, off 4-byte alignment.
struct __attribute__((packed)) Fdisk_Partition_Table {
    uint8_t bootFlag;
    uint8_t startHead;
    uint8_t startSector;
    uint8_t startCylinder;
    uint8_t systemID;  // 0 empty; 0x05, 0x0F, 0x85 extended or the next EBR; 0xAF HFS/HFS+
    uint8_t endHead;
    uint8_t endSector;
    uint8_t endCylinder;
    uint32_t relativeSector;  // counted from a base the entry's kind decides
    uint32_t numberOfSectors;
};
static_assert(sizeof(Fdisk_Partition_Table) == 16);
static_assert(offsetof(Fdisk_Partition_Table, relativeSector) == 8);
