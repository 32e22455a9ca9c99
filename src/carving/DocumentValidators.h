#pragma once

#include "CatalogueFind.h"

#include <cstdint>
#include <optional>
#include <string_view>

class CatalogueValidation;
class Sig;

// The catalogue validators of documents and archives: ZIP (code 21), RAR (23), PDF (24), RTF
// and RTFD text (25) and Office compound files (30). Each takes the hit's volume-relative
// sector and its Sig and gives the file found there, or none; the code table writes it into
// the Sig. Docs: docs/formats/catalogue-validators.md.
class DocumentValidators {
public:
    // The end of the central directory within half the maximum size, or the fallback length.
    static std::optional<CatalogueFind> checkZIP_FileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // The first "%EOF" that ends a line within the maximum size, or the fallback length.
    static std::optional<CatalogueFind> checkPDF_FileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // The end of the block walk of a RAR 1.5 to 4 archive; none for a block of an unknown type.
    static std::optional<CatalogueFind> checkRAR_FileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // The text up to its last "}", with the graphics an RTFD text names; none when empty.
    static std::optional<CatalogueFind> checkRTF_FileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    static bool isSupportedRTFGraphic(std::string_view extension);
    // Everything the compound file's FAT can address, named doc, xls or ppt by its directory;
    // none when the directory does not begin with the root entry.
    static std::optional<CatalogueFind> checkMSOFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
};
