#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// Leica RAW of the Panasonic build: "II" or "MM", then "U" and a zero byte, and a Make
// beginning "LEICA"; sized as Panasonic RAW is. Docs: docs/formats/panasonic-leica-hasselblad.md.
class LeicaFileCheck : public FileCheck {
public:
    LeicaFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "lei"; }

    // The length of the JPEG stream that starts offset bytes into sector; 0 when none does.
    uint64_t jpegSize(uint64_t sector, uint32_t offset);

private:
    std::string mountPath;
    ReadVolume readDiskFromLeicaFileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
