/*
 * The validators look for their format's mark in the header, where they check one, and then take
 * the length from the TIFF directory walk, or from header fields alone for MRW. An empty result
 * rejects the hit, and so does a header that cannot be read. The directory tests are handed to the
 * walk as callbacks.
 */
#include "CameraRawValidators.h"

#include "CatalogueTiffWalk.h"
#include "CatalogueValidation.h"
#include "TiffValidators.h"
#include "Tiff_IFD.h"

#include <algorithm>

namespace {

std::optional<CatalogueFind> sized(const std::optional<CatalogueTiffWalk::Measure>& m)
{
    return m ? std::optional(CatalogueFind::of(m->total)) : std::nullopt;
}

bool makerNamed(CatalogueValidation& v, uint64_t atBlock, std::string_view maker)
{
    // Two sectors are read, so the name may lie past the first one.
    BlockAreaReader r = v.reader(atBlock, 2);
    auto first = r.window(0);
    return first && TiffValidators::namesMaker(*first, maker);
}

} // namespace

bool CameraRawValidators::checkCR2_IFD(const Tiff_IFD& ifd)
{
    return ifd.IFD().size % 2 == 0 &&
        std::all_of(ifd.DEArray().begin(), ifd.DEArray().end(), TiffValidators::checkTIFF_DE);
}

bool CameraRawValidators::checkNEF_IFD(const Tiff_IFD& ifd)
{
    return TiffValidators::checkTIFF_IFD(ifd);
}

std::optional<CatalogueFind> CameraRawValidators::checkCR2FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, 1);
    auto first = r.window(0);
    if (!first || !TiffValidators::isCr2(*first))
        return std::nullopt;
    // subDirectories keeps its default here, unlike for NEF and Sony files.
    return sized(CatalogueTiffWalk::measure(v, atBlock, {.test = checkCR2_IFD}));
}

std::optional<CatalogueFind> CameraRawValidators::checkNEF_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    if (!makerNamed(v, atBlock, "NIKO"))
        return std::nullopt;
    return sized(CatalogueTiffWalk::measure(v, atBlock, {.test = checkNEF_IFD, .subDirectories = true}));
}

std::optional<CatalogueFind> CameraRawValidators::checkSONY_RAWFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    if (!makerNamed(v, atBlock, "SONY"))
        return std::nullopt;
    auto m = CatalogueTiffWalk::measure(v, atBlock, {.test = checkNEF_IFD, .subDirectories = true});
    if (!m)
        return std::nullopt;
    CatalogueFind find = CatalogueFind::of(m->total);
    find.extension = m->newSubfile ? "sr2" : "srf";
    if (!m->newSubfile) {
        // The size gets a fifth more than the walk measured, in whole numbers: 1000 bytes become
        // 1200, while the jump stays 1000.
        find.size = m->total * 12 / 10;
        find.jump = m->total;
    }
    return find;
}

std::optional<CatalogueFind> CameraRawValidators::checkORF_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    return sized(CatalogueTiffWalk::measure(v, atBlock, {.test = TiffValidators::checkTIFF_IFD, .alwaysLittleEndian = true}));
}

std::optional<CatalogueFind> CameraRawValidators::checkMRWFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, 1);
    // The four fields end by byte 33, so a window of one sector holds them all.
    auto dataOffset = r.be32(4);
    auto height = r.be16(24);
    auto width = r.be16(26);
    auto bitsPerSample = r.u8(32);
    if (!dataOffset || !height || !width || !bitsPerSample)
        return std::nullopt;
    // Widened before multiplying, since the product can exceed 32 bits. At 12 bits, 3000 × 2000
    // samples are 72,000,000 bits, which add 9,000,000 bytes to the data offset; a part byte is
    // rounded up.
    uint64_t bits = uint64_t(*bitsPerSample) * *width * *height;
    return CatalogueFind::of(8 + uint64_t(*dataOffset) + (bits + 7) / 8);
}
