#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"

class TiffReader;
struct ScanContext;

// Olympus RAW (ORF): "II" or "MM", then "RO" or "RS", and an OLYMPUS Make. The raw strips
// of IFD0 end the file; the preview, found through the Exif maker note, is reported.
// Docs: docs/formats/canon-nikon-olympus.md.
class OrfFileCheck : public FileCheck {
public:
    OrfFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "orf"; }

private:
    // Each false when a read fails or a bound is passed: the length is then 0.
    bool exifDirectory(TiffReader& tiff, uint64_t sector, uint32_t exif);
    bool makerNoteDirectory(TiffReader& tiff, uint64_t sector, uint32_t note);
    bool previewScan(TiffReader& tiff, uint64_t sector);

    std::string mountPath;
    ReadVolume readDiskFromOrfFileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
