#pragma once

#include <cstdint>
#include <span>
#include <string>

// A disk or volume being read: its device path, sector size and size in sectors.
class DMedia {
public:
    DMedia() = default;
    DMedia(std::string path, uint32_t bytesInSector, uint64_t sizeInSectors);
    virtual ~DMedia() = default;

    // The three reads of count whole sectors into the start of buffer (see DeviceReads for
    // the failure rules). Any thread; each read opens and closes the device.
    bool readSector(uint64_t sector, int count, std::span<uint8_t> buffer) const;
    bool readPreviewSector(uint64_t sector, int count, std::span<uint8_t> buffer) const;
    bool readSaveSector(uint64_t sector, int count, std::span<uint8_t> buffer) const;

    std::string path;
    uint32_t u32BytesInSector = 512;
    uint64_t sizeInSect = 0;
};
