#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// 3GPP: ftyp of brand "3gp"; the header test reads nothing from the device.
class ThreeGpFileCheck : public FileCheck {
public:
    ThreeGpFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x00; }
    std::string parentKey() override { return "3gp"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromThreeGpFileCheck;
    ScanContext& context_;
};
