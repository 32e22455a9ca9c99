#pragma once

#include "FileCheck.h"
#include "ReadVolume.h"

#include <optional>

class ReadWindow;
struct ScanContext;

// Canon CRW, a CIFF heap: found by searching for the heap's last value, the offset of its
// root directory; the JPEG the directory names is reported. Docs: docs/formats/crw-raf-mrw.md.
class CrwFileCheck : public FileCheck {
public:
    CrwFileCheck(std::string path, ScanContext& context);

    // From the TIFF family's analysis when one of its members that reads the header is
    // selected; else the "HEAPCCDR" mark, which also sets the byte order.
    bool isFile(FileHeader header, uint64_t sector) override;
    uint64_t fileSizeCalculation(FileHeader header, uint64_t sector) override;
    uint32_t firstByteOfHeader() const override { return 0x49; }
    std::string parentKey() override { return "crw"; }

private:
    struct RootOffset;

    RootOffset findRootOffset(ReadWindow& window, uint64_t heap) const;
    // Reports the root directory's JPEG; false when its first bytes cannot be read.
    bool reportPreview(
        ReadWindow& window, uint64_t sector, uint64_t heap, uint64_t directory, uint64_t rootOffsetAt);

    std::string mountPath;
    ReadVolume readDiskFromCrwFileCheck;
    ScanContext& context_;
};
