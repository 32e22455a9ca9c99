#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class CatalogueValidation;
class Tiff_IFD;

// The walk the catalogue's TIFF and TIFF-based camera RAW validators share: the chain of
// directories from IFD0 (and, for the RAW files that keep their image in sub-directories,
// the SubIFDs named on the way), each kept only when it passes the validator's directory
// test, then the file's length as the farthest end of any directory's out-of-line data or
// of its last strip or tile, or of a directory stored after them. Docs:
// docs/formats/catalogue-validators.md.
class CatalogueTiffWalk {
public:
    using DirectoryTest = bool (*)(const Tiff_IFD& ifd);

    struct Rules {
        DirectoryTest test = nullptr;
        // Read little-endian whatever the header says.
        bool alwaysLittleEndian = false;
        // Go on with the SubIFDs once the chain ends.
        bool subDirectories = false;
    };

    struct Measure {
        uint64_t total = 0;
        // An entry of tag NewSubfileType was seen.
        bool newSubfile = false;
    };

    // Directories a walk holds at most: a chain of distinct valid directories is walked no
    // further.
    static constexpr size_t kMostDirectories = 4096;
    // The places of the SubIFD list.
    static constexpr size_t kSubDirectoryPlaces = 32;
    // An entry count from which a directory is no TIFF's.
    static constexpr uint16_t kTooManyEntries = 51;

    // The file at volume-relative sector atBlock; none when it is no TIFF by the rules (an odd
    // IFD0 offset, a directory of too many entries or failing the test, a total of 0).
    static std::optional<Measure> measure(CatalogueValidation& v, uint64_t atBlock, const Rules& rules);
};
