#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// Fujifilm RAF: its header gives where the raw data starts and how long it is, and where
// the JPEG preview lies, which is reported. Docs: docs/formats/crw-raf-mrw.md.
class RafFileCheck : public FileCheck {
public:
    RafFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x46; }
    std::string parentKey() override { return "raf"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromRafFileCheck;
    ScanContext& context_;
};
