#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

struct ScanContext;

// GIF: steps over the blocks from the logical screen descriptor to the trailer.
class GifFileCheck : public FileCheck {
public:
    GifFileCheck(std::string path, ScanContext& context);

    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x47; }
    std::string parentKey() override { return "gif"; }

private:
    std::string mountPath;
    ReadVolume readDiskFromGifFileCheck;
    ScanContext& context_;
};
