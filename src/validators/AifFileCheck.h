#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// AIFF and AIFF-C: steps over the chunks of known identifiers after the FORM header.
class AifFileCheck : public FileCheck {
public:
    AifFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x46; }
    std::string parentKey() override { return "aif"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromAifFileCheck;
    ScanContext& context_;
};
