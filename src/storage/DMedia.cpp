#include "DMedia.h"

#include "DeviceReads.h"

DMedia::DMedia(std::string devicePath, uint32_t bytesInSector, uint64_t sizeInSectors)
    : path(std::move(devicePath)), u32BytesInSector(bytesInSector), sizeInSect(sizeInSectors)
{
}

bool DMedia::readSector(uint64_t sector, int count, std::span<uint8_t> buffer) const
{
    if (count < 0)
        return false;
    return DeviceReads::scanRead({path, sector, static_cast<uint64_t>(count), u32BytesInSector, buffer}, sizeInSect);
}

bool DMedia::readPreviewSector(uint64_t sector, int count, std::span<uint8_t> buffer) const
{
    if (count < 0)
        return false;
    return DeviceReads::previewRead({path, sector, static_cast<uint64_t>(count), u32BytesInSector, buffer}, sizeInSect);
}

bool DMedia::readSaveSector(uint64_t sector, int count, std::span<uint8_t> buffer) const
{
    if (count < 0)
        return false;
    return DeviceReads::saveRead({path, sector, static_cast<uint64_t>(count), u32BytesInSector, buffer}, sizeInSect);
}
