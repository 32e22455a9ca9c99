#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// 3GPP2: ftyp of brand "3g2"; the header test reads nothing from the device.
class ThreeGTwoFileCheck : public FileCheck {
public:
    ThreeGTwoFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x00; }
    std::string parentKey() override { return "3g2"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromThreeGTwoFileCheck;
    ScanContext& context_;
};
