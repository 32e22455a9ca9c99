#pragma once

#include "CameraAnalysis.h"
#include "FileCheck.h"
#include "ReadVolume.h"
#include "TiffReader.h"

#include <optional>

struct ScanContext;

// Plain TIFF images and camera TIFF images (among them Canon TIFFs with a JPEG preview in
// their maker note): sized by adding up the header, the directories, the data their
// entries point to and the strips. Docs: docs/formats/tiff.md.
class TiffFileCheck : public FileCheck {
public:
    TiffFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "tiff"; }

    // The length of a Canon TIFF's JPEG preview, found through the Exif IFD and the maker
    // note of the candidate's first directory; 0 when there is none.
    uint64_t canonTiffJpgFileSize(FileHeader header, uint64_t sector);
    uint64_t canonTiffJpgFileSize(uint32_t exifDirectory, uint64_t sector);
    // The length of the JPEG that starts at an absolute byte position of the device.
    uint64_t jpgFileSizeCalculation(uint64_t position);
    static uint32_t scalarDataTypeValue(uint16_t type) { return TiffReader::typeSize(type); }
    // TiffDirectoryCount's count, without a limit on a directory's entries.
    int pentaxRawTiffFile(FileHeader header, uint64_t sector);

private:
    uint64_t cameraTiffSum(TiffReader& tiff, uint32_t firstDirectory, uint64_t base);

    std::string mountPath;
    ReadVolume readDiskFromTiffFileCheck;
    ScanContext& context_;
    CameraAnalysis analysis_;
};
