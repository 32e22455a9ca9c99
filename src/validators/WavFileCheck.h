#pragma once

#include "FileCheck.h"

// RIFF WAVE: the RIFF size is the length. Reads nothing from the device.
class WavFileCheck : public FileCheck {
public:
    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x52; }
    std::string parentKey() override { return "wav"; }
};
