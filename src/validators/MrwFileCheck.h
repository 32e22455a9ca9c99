#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// Minolta MRW: the image data follows a few named blocks, and the "PRD" block gives its
// size in pixels and how they are stored. Docs: docs/formats/crw-raf-mrw.md.
class MrwFileCheck : public FileCheck {
public:
    MrwFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x00; }
    std::string parentKey() override { return "mrw"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromMrwFileCheck;
    ScanContext& context_;
};
