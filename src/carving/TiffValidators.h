#pragma once

#include "CatalogueFind.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class CatalogueValidation;
class Sig;
class Tiff_DE;
class Tiff_IFD;

// The catalogue validator of TIFF images (code 5) and the directory and entry tests that the
// TIFF-based camera RAW validators share. Docs: docs/formats/catalogue-validators.md.
class TiffValidators {
public:
    // The farthest end of the directories' data; none for a file that names a Nikon or
    // Sony maker in its first bytes or is a CR2 (their own validators size those).
    static std::optional<CatalogueFind> checkTIFF_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    // false for a count of 0, a type outside 1 to 12, or an odd offset of SHORT or SSHORT
    // values (3 or more) or of LONG or SLONG values (2 or more).
    static bool checkTIFF_DE(const Tiff_DE& entry);
    // false for an odd offset, size or next-directory offset, or an entry that fails.
    static bool checkTIFF_IFD(const Tiff_IFD& ifd);

    // Whether the four bytes of a maker's name stand at one of the offsets 0 to 1011.
    static bool namesMaker(std::span<const uint8_t> firstSectors, std::string_view maker);
    // Whether header bytes 8 to 11 are "CR" 2 0.
    static bool isCr2(std::span<const uint8_t> firstSector);
};
