#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// RealAudio: the length in the header, and a RaTC tag right after it.
class RaFileCheck : public FileCheck {
public:
    RaFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x2E; }
    std::string parentKey() override { return "ra"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromRaFileCheck;
    ScanContext& context_;
};
