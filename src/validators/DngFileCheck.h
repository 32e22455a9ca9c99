#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"

#include <optional>

struct ScanContext;
class TiffReader;

// Digital Negative (DNG), PENTAX's among them: the end of the raw data from IFD0's SubIFDs
// plus the preview the second SubIFD names, or, without a raw end past IFD0, IFD0 and the
// data its entries point to. Docs: docs/formats/pentax-dng.md.
class DngFileCheck : public FileCheck {
public:
    DngFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "dng"; }

private:
    struct Walk;

    // The raw end from the SubIFDs entry; nullopt rejects the file.
    std::optional<uint64_t> oneSubDirectory(TiffReader& tiff, const Walk& walk, uint32_t sub, uint64_t length);
    std::optional<uint64_t> twoSubDirectories(TiffReader& tiff, Walk& walk, uint32_t array, uint64_t length);
    // IFD0 and the data its entries point to, 0 to reject.
    uint64_t directorySize(TiffReader& tiff, const Walk& walk);

    std::string mountPath;
    ReadVolume readDiskFromDngFileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
