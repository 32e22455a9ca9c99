#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// Panasonic RAW: "II" or "MM", then "U" and a zero byte, and a Make beginning "Panason".
// The end of IFD0's strips ends the file; the JPEG preview that IFD0's tag 46 names is
// measured and reported. Docs: docs/formats/panasonic-leica-hasselblad.md.
class RawPanasonicFileCheck : public FileCheck {
public:
    RawPanasonicFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "raw"; }

    // The length of the JPEG stream that starts offset bytes into sector; 0 when none does.
    uint64_t jpegSize(uint64_t sector, uint32_t offset);

private:
    std::string mountPath;
    ReadVolume readDiskFromRawPanasonicFileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
