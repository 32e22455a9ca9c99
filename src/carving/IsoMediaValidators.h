#pragma once

#include "CatalogueFind.h"

#include <cstdint>
#include <optional>

class CatalogueValidation;
class Sig;

// The catalogue validators of files made of top-level atoms: QuickTime (code 15), MPEG-4
// (17), 3GPP (26) and 3GPP2 (27). Each is sized by the walk over its atoms from offset 0;
// the walk ends before an atom whose type is not four lowercase letters, whose size is 0 or
// too small for its header, or which would end past the block area. A size field of 1 is
// followed by the atom's 64-bit size. Docs: docs/formats/catalogue-validators.md.
class IsoMediaValidators {
public:
    // Always a file: the walk's end.
    static std::optional<CatalogueFind> checkMOVFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // The walk's end, with the extension "m4a" or "m4v" by the major brand, else "mp4"; none
    // for a 3GPP brand or an unreadable first sector.
    static std::optional<CatalogueFind> checkMP4FileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    static std::optional<CatalogueFind> check3GPP_FileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    static std::optional<CatalogueFind> check3GPP2_FileAtBlock(
        CatalogueValidation& v, uint64_t atBlock, const Sig& sig);

    // The four type bytes, most significant first, are lowercase ASCII letters.
    static bool checkMP4AtomName(uint32_t type);
    static bool checkMOVAtomName(uint32_t type);

    // The end of the last whole atom from offset 0 of the file at atBlock.
    static uint64_t atomWalk(CatalogueValidation& v, uint64_t atBlock, bool (*nameTest)(uint32_t));
};
