#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// Photoshop PSD: steps over the header sections, then over the image data up to an
// estimate of its size or a run of zeros.
class PsdFileCheck : public FileCheck {
public:
    PsdFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x38; }
    std::string parentKey() override { return "psd"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromPsdFileCheck;
    ScanContext& context_;
};
