#pragma once

#include "Fdisk_Partition_Table.h"

#include <cstddef>
#include <cstdint>

// The first 512 bytes of a master boot record or of an extended boot record.
struct __attribute__((packed)) MasterBootRecord {
    uint8_t bootCode[446];
    Fdisk_Partition_Table partitions[4];
    uint8_t signature[2];  // 0x55 0xAA
};
static_assert(sizeof(MasterBootRecord) == 512);
static_assert(offsetof(MasterBootRecord, partitions) == 446);
static_assert(offsetof(MasterBootRecord, signature) == 510);
