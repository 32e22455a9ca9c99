#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

#include <string>

class ReadWindow;
struct ScanContext;

// Sigma RAW in either of its forms: the X3F container ("FOVb", sections, and a section
// directory "SECd" at its end) and a TIFF whose Make begins "SIGMA". The two are saved
// under different extensions, so the class keeps the one of the file it sized last.
// Docs: docs/formats/x3f.md.
class X3fFileCheck : public FileCheck {
public:
    X3fFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x46; }
    std::string parentKey() override { return "x3f"; }

    // ".x3f" or ".tif" after a length computation of a container or a TIFF; empty before.
    const std::string& extensionOfFile() const { return extensionOfFile_; }

private:
    bool isSigmaTiff(FileHeader header, uint64_t sector);
    uint64_t containerLength(ReadWindow& window, uint64_t sector);
    uint64_t tiffLength(ReadWindow& window, FileHeader header);

    std::string mountPath;
    ReadVolume readDiskFromX3fFileCheck;
    ScanContext& context_;
    std::string extensionOfFile_;
};
