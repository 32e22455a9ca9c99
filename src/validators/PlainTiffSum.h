#pragma once

#include <cstdint>
#include <optional>

class TiffReader;

// The length of a plain TIFF: the header, the directories along the chain, the data their
// entries point to and the strip or tile byte counts. TIFF images and Sigma's TIFF-form
// RAW files differ only in the rules below. Docs: docs/formats/tiff.md, "Plain-TIFF sum".
class PlainTiffSum {
public:
    struct Rules {
        // The highest offset of a byte-count array; none: any.
        std::optional<uint32_t> byteCountArrayCap = 0x9600000;
        // A later directory of more than 100 entries gives 0, or, with this set, ends the
        // walk with the total raised to it, without slack.
        std::optional<uint64_t> largeDirectoryLength;
        // The highest total that is a length; past it the result is 0.
        uint64_t mostTotal = 0xC800000;

        static Rules tiff();
        static Rules sigma();
    };

    // The size of one value in the TIFF sums: the standard's for types 1 to 12, none for
    // type 0, and `unnamed` for a type the standard does not name.
    static uint32_t sumSize(uint16_t type, uint32_t unnamed);

    // The length of the file whose IFD0 (already checked) lies at firstDirectory, 0 to
    // reject; a stop request gives the total so far.
    static uint64_t sum(TiffReader& tiff, uint32_t firstDirectory, const Rules& rules);
};
