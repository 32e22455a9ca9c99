#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// PENTAX RAW (PEF): the end of the last strip of the directory chain plus the largest JPEG
// preview the chain names, which is reported. Docs: docs/formats/pentax-dng.md.
class PefFileCheck : public FileCheck {
public:
    PefFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "pef"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromPefFileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
