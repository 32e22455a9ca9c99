#pragma once

#include "FileCheck.h"

// BMP: the header's file-size field is the length. Reads nothing from the device.
class BmpFileCheck : public FileCheck {
public:
    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x42; }
    std::string parentKey() override { return "bmp"; }
};
