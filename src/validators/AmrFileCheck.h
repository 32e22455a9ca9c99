#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// AMR and AMR-WB speech: the frames after the magic line, sized by their header bytes.
class AmrFileCheck : public FileCheck {
public:
    AmrFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x23; }
    std::string parentKey() override { return "amr"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromAmrFileCheck;
    ScanContext& context_;
    // The candidate has the AMR-WB magic line; set by isFile.
    bool bWideBandAmr = false;
};
