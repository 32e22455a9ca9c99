#pragma once

#include "GUIDPartitionTableEntry.h"
#include "GUIDPartitionTableHeader.h"
#include "MasterBootRecord.h"
#include "PartitionMap.h"

#include <cstdint>

// In-place conversions of the partition-map structures from disk order to the forms the
// map readers compare. On a little-endian host the MBR needs nothing and of the GPT only
// the signature and the type GUID halves change; their other fields are little-endian
// already.
class PartitionMapConversions {
public:
    // "EFI PART" and the HFS+ type GUID as they compare once converted.
    static constexpr uint64_t kGPTSignature = 0x4546492050415254ull;
    static constexpr uint64_t kHFSPlusTypeGUID[2] = {0x005346480000AA11ull, 0xAA1100306543ECACull};
    static constexpr uint16_t kPMSignature = 0x504D;

    // The entries' sector numbers to host order.
    static void convertMBR(MasterBootRecord& mbr);
    // The signature read as its bytes in order; the numbers to host order.
    static void convertGPTHeader(GUIDPartitionTableHeader& header);
    // Both type GUID halves read as their bytes in order; sectors, attributes and name
    // units to host order.
    static void convertGPTEntry(GUIDPartitionTableEntry& entry);
    // Signature, map entry count, first sector and sector count to host order.
    static void convertPM(PartitionMap& entry);
};
