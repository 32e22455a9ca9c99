/*
 * Packs the arguments into one request for DeviceReads and returns its validator read's result.
 */
#include "ReadVolume.h"

#include "DeviceReads.h"

bool ReadVolume::readSaveSector(uint64_t sector, uint32_t count, uint32_t bytesPerSector, std::span<uint8_t> buffer,
    const std::string& volumePath) const
{
    return DeviceReads::validatorRead({volumePath, sector, count, bytesPerSector, buffer});
}
