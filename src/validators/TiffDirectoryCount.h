#pragma once

#include "FileCheck.h"

#include <cstdint>
#include <optional>

class ReadWindow;

// Counts the directories of a TIFF chain, which tells a PENTAX RAW file (three directories)
// from a PENTAX TIFF (one or two). Docs: docs/formats/tiff.md.
class TiffDirectoryCount {
public:
    // 1 for one or two directories, 2 for three, 3 for more (an eleventh never read), 0 when
    // a read fails or a directory has more entries than mostEntries. The byte order is "II"
    // or else big-endian; the stop request is not looked at.
    static int pentaxRawTiffFile(ReadWindow& window, FileHeader header, std::optional<uint32_t> mostEntries);
};
