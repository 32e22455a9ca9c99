#pragma once

#include <cstdint>
#include <optional>

class ReadWindow;

// The length of a JPEG stream: its segments are stepped over by their length fields up to
// the start of scan, then the entropy-coded data is searched for the end-of-image marker.
// The still-image validator and the RAW validators that size embedded previews differ only
// in the rules below. Docs: docs/formats/still-images.md.
class JpegWalk {
public:
    struct Rules {
        // The stream must begin with FF D8 (else 0); the still-image header test has seen it.
        bool requireStartOfImage = false;
        // A segment followed by a byte other than FF ends the walk with the offset reached.
        bool endAtNonMarker = true;
        // Added to the offset of the end-of-image marker.
        uint64_t endSlack = 514;
        // The walk ends once its offset passes cap...
        uint64_t cap = 26214400;
        // ...with this length; none: the offset reached.
        std::optional<uint64_t> lengthAtCap = 0x500000;

        // The still-image validator's rules; the TIFF maker-note preview's, which also want
        // the start-of-image marker; and the Panasonic and Leica previews', which step over
        // any byte after a segment, end just past FF D9 and keep the offset reached at 5 MiB.
        static Rules jpgFile();
        static Rules tiffPreview();
        static Rules rawPreview();
    };

    // The length of the stream that starts at offset 0 of the window's file: 0 when a read
    // fails; the offset reached, without slack, on a stop request (4 when it comes before
    // the first segment).
    static uint64_t length(ReadWindow& window, const Rules& rules);
};
