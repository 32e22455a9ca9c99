#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// Sony SR2 of the DSC-R1: sized from the strips of IFD0's SubIFD, which also names the JPEG
// preview. Docs: docs/formats/sony-kodak.md.
class Sr2FileCheck : public FileCheck {
public:
    Sr2FileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "sr2"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromSr2FileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
