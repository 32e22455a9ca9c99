#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"
#include "TiffReader.h"

struct ScanContext;

// Sony ARW of the DSLR-A100 and of the A200, A300, A350, A700 and A900: sized from the
// strips of the SubIFD (or, for the A100, from its private DNG data), with the JPEG preview
// of IFD0 reported. Docs: docs/formats/sony-kodak.md.
class ArwFileCheck : public FileCheck {
public:
    ArwFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    // Also clears the Sony model flags, which the loop's clearing keeps: it asks for the
    // key when it files an accepted ARW.
    std::string parentKey() override;

private:
    bool reportPreview(const TiffReader::Entry& e, uint64_t sector);
    uint64_t a700Length(TiffReader& tiff, uint32_t first, uint64_t sector);
    uint64_t a100Length(TiffReader& tiff, uint32_t first, uint64_t sector);

    std::string mountPath;
    ReadVolume readDiskFromArwFileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
