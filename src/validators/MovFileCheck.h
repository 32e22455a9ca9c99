#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// QuickTime movie: ftyp of brand "qt" or a movie atom first (never "free"); sliding windows,
// and each window is written to the system log.
class MovFileCheck : public FileCheck {
public:
    MovFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x00; }
    std::string parentKey() override { return "mov"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromMovFileCheck;
    ScanContext& context_;
};
