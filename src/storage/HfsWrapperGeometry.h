#pragma once

#include "MasterDirectoryBlock.h"

#include <cstdint>

// Where the HFS+ volume inside an HFS wrapper lies, from the wrapper's master directory
// block in host order. drAlBlSt counts 512-byte units whatever the device's sector size,
// so positions are formed in bytes and only then divided by the sector size.
class HfsWrapperGeometry {
public:
    // drSigWord "BD" and drEmbedSigWord "H+" or "HX".
    static bool wrapsHfsPlus(const MasterDirectoryBlock& mdb);
    // wrapperStart + (drAlBlSt × 512 + xdrStABN × drAlBlkSiz) / sectorSize; wrapperStart
    // when sectorSize is 0.
    static uint64_t embeddedStartSector(const MasterDirectoryBlock& mdb, uint64_t wrapperStart, uint32_t sectorSize);
    // xdrNumABlks × drAlBlkSiz / sectorSize; 0 when sectorSize is 0.
    static uint64_t embeddedSectorCount(const MasterDirectoryBlock& mdb, uint32_t sectorSize);
};
