#pragma once

#include "FileCheck.h"

#include <cstdint>
#include <optional>

class TiffReader;

// The length walk that KDC and K25 share: IFD0's strips when a NewSubfileType of 0 marks
// IFD0 as the full-resolution image, else the strips of its SubIFD. The two formats differ
// in the rules below. Docs: docs/formats/sony-kodak.md.
class KodakLength {
public:
    struct Rules {
        // The highest SubIFD offset; none: any.
        std::optional<uint32_t> subCap;
        // The most values a SubIFD's strip entry may have; none: any.
        std::optional<uint32_t> subStripsMost;
        // The counts whose values IFD0's strip entries keep in an array.
        uint32_t fullArrayMost = 65534;
        uint64_t slack = 0;

        static Rules kdc();
        static Rules k25();
    };

    // The length of the file whose header is header, 0 to reject. The stop request is not
    // looked at.
    static uint64_t fileSize(TiffReader& tiff, FileHeader header, const Rules& rules);
};
