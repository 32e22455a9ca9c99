#pragma once

#include <cstdint>
#include <span>
#include <string>

// The reader each file-type validator owns. Every failure is shown to the user.
class ReadVolume {
public:
    bool readSaveSector(uint64_t sector, uint32_t count, uint32_t bytesPerSector, std::span<uint8_t> buffer,
        const std::string& volumePath) const;
};
