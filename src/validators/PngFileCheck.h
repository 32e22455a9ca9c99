#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// PNG: steps over the chunks of known types; the walk runs on past IEND to the first
// unknown type.
class PngFileCheck : public FileCheck {
public:
    PngFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x89; }
    std::string parentKey() override { return "png"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromPngFileCheck;
    ScanContext& context_;
};
