/*
 * Declares the M4V validator, which holds the path, volume and context its windows are built from.
 */
#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// MPEG-4 video: ftyp of brand "M4V".
class M4vFileCheck : public FileCheck {
public:
    M4vFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    // This is the high byte of the first atom's size, not part of its type, which starts at offset
    // 4.
    uint32_t firstByteOfHeader() const override { return 0x00; }
    std::string parentKey() override { return "m4v"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromM4vFileCheck;
    ScanContext& context_;
};
