/*
 * Declares the M4B validator, whose two overrides each read the disk through its own volume.
 */
#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// MPEG-4 audio book: ftyp of brand "M4B".
class M4bFileCheck : public FileCheck {
public:
    M4bFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    // The file opens with a big-endian atom size, whose first byte is zero for an ftyp under 16
    // MiB.
    uint32_t firstByteOfHeader() const override { return 0x00; }
    std::string parentKey() override { return "m4b"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromM4bFileCheck;
    ScanContext& context_;
};
