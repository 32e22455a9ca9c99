#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"
#include "TiffReader.h"

struct ScanContext;

// Nikon RAW (NEF): a TIFF whose raw data lie in the SubIFDs that IFD0 names; the end of
// their strips ends the file, and the largest JPEG they name is reported as the preview.
// Docs: docs/formats/canon-nikon-olympus.md.
class NefFileCheck : public FileCheck {
public:
    NefFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "nef"; }

private:
    struct Strips;
    enum class Step { Go, Reject, Done };

    Step strip(TiffReader& tiff, const TiffReader::Entry& e, Strips& strips);

    std::string mountPath;
    ReadVolume readDiskFromNefFileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
