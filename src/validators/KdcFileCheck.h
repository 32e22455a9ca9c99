#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// Kodak KDC of the DC120, DC50 and P880: sized by the strips of IFD0 or of its SubIFD
// (KodakLength). Docs: docs/formats/sony-kodak.md.
class KdcFileCheck : public FileCheck {
public:
    KdcFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "kdc"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromKdcFileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
