#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// JPEG: steps over the segments, then searches the scan data for the end-of-image marker.
class JpgFileCheck : public FileCheck {
public:
    JpgFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0xFF; }
    std::string parentKey() override { return "jpg"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromJpgFileCheck;
    ScanContext& context_;
};
