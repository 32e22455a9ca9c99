#pragma once

#include "CatalogueFind.h"

#include <cstdint>
#include <optional>

class CatalogueValidation;
class Sig;
class Tiff_IFD;

// The catalogue validators of camera RAW files: Canon CR2 (code 8), Nikon NEF (9), Sony RAW
// (10), Minolta MRW (11) and Olympus ORF (12). All but MRW are sized by the TIFF walk; MRW by
// its header. Docs: docs/formats/catalogue-validators.md.
class CameraRawValidators {
public:
    // "CR" 2 0 at header byte 8; the chain of directories.
    static std::optional<CatalogueFind> checkCR2FileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // "NIKO" in the first bytes; the chain and the SubIFDs.
    static std::optional<CatalogueFind> checkNEF_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    // "SONY" in the first bytes; the chain and the SubIFDs. With a NewSubfileType entry an SR2
    // of the total, else an SRF of 1.2 times it whose jump is the total.
    static std::optional<CatalogueFind> checkSONY_RAWFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    // The header's data offset and sensor size.
    static std::optional<CatalogueFind> checkMRWFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // Read little-endian whatever the header says.
    static std::optional<CatalogueFind> checkORF_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);

    // An even size and every entry passing TiffValidators::checkTIFF_DE.
    static bool checkCR2_IFD(const Tiff_IFD& ifd);
    // TiffValidators::checkTIFF_IFD.
    static bool checkNEF_IFD(const Tiff_IFD& ifd);
};
