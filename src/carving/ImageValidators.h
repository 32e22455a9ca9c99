#pragma once

#include "CatalogueFind.h"

#include <cstdint>
#include <optional>
#include <span>

class CatalogueValidation;
class Sig;

// The catalogue validators of the still images: BMP (code 2), JPEG (3), GIF (4), PNG (6) and
// icon files (ICNS, 20). Each takes the hit's volume-relative sector and its Sig and gives
// the file found there, or none; the code table writes it into the Sig. Values are
// little-endian unless named BE. Docs: docs/formats/catalogue-validators.md.
class ImageValidators {
public:
    // The end marker found within a distance estimated from the baseline frame's size, or
    // an estimate; none when the header test fails.
    static std::optional<CatalogueFind> checkJPGFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // The size field, as it stands; none when the reserved fields are not 0.
    static std::optional<CatalogueFind> checkBMPFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // The end of the block walk; always a file, of at least the header.
    static std::optional<CatalogueFind> checkGIFFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // The end of the chunk walk; none when the image header is not a valid one.
    static std::optional<CatalogueFind> checkPNGFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // The chunk's 8 bytes, BE length and type: false when the length has bit 31 set or a
    // type byte is not an ASCII letter.
    static bool checkPNG_Chunk(std::span<const uint8_t, 8> chunk);
    // The BE length field at 4; none above 10,000,000.
    static std::optional<CatalogueFind> checkICNS_FileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
};
