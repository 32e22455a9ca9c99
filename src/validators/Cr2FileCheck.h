#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// Canon RAW of the CR2 kind: a TIFF with "CR" at header bytes 8-9 whose IFD0 strips hold a
// full-size JPEG, which is reported as the preview, and whose last directory's strips hold
// the raw data that end the file. Docs: docs/formats/canon-nikon-olympus.md.
class Cr2FileCheck : public FileCheck {
public:
    Cr2FileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "cr2"; }

private:
    uint64_t failedRead();

    std::string mountPath;
    ReadVolume readDiskFromCr2FileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
