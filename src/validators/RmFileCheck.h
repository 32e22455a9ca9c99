#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// RealMedia: steps over the chunks of known identifiers from the .RMF header.
class RmFileCheck : public FileCheck {
public:
    RmFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x2E; }
    std::string parentKey() override { return "rm"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromRmFileCheck;
    ScanContext& context_;
};
