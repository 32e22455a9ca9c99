#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"

class TiffReader;
struct ScanContext;

// Hasselblad RAW (3FR): a TIFF whose Make begins "Hasselb" and whose IFD0 names a SubIFD;
// the end of that SubIFD's raw strips, less 10 MiB for a long one, is the length.
// Docs: docs/formats/panasonic-leica-hasselblad.md.
class ThreefrFileCheck : public FileCheck {
public:
    ThreefrFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "3fr"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromThreefrFileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
