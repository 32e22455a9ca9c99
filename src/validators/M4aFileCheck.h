/*
 * Declares the M4A validator, which keeps its own path and volume for the windows it opens.
 */
#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// MPEG-4 audio: ftyp of brand "M4A".
class M4aFileCheck : public FileCheck {
public:
    M4aFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    // The top byte of the big-endian ftyp size, zero below 16 MiB: size 32 is 00 00 00 20.
    uint32_t firstByteOfHeader() const override { return 0x00; }
    std::string parentKey() override { return "m4a"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromM4aFileCheck;
    ScanContext& context_;
};
