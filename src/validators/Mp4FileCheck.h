#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// MPEG-4: ftyp of a brand no other class of the family claims.
class Mp4FileCheck : public FileCheck {
public:
    Mp4FileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x00; }
    std::string parentKey() override { return "mp4"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromMp4FileCheck;
    ScanContext& context_;
};
