#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// Kodak K25 of the DC25: sized by the strips of IFD0 or of its SubIFD
// (KodakLength). Docs: docs/formats/sony-kodak.md.
class K25FileCheck : public FileCheck {
public:
    K25FileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "k25"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromK25FileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
