#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// Kodak DCR of the DCS cameras: sized by the furthest strip end among IFD0's SubIFDs,
// with Kodak's private data added. Docs: docs/formats/sony-kodak.md.
class DcrFileCheck : public FileCheck {
public:
    DcrFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "dcr"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromDcrFileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
