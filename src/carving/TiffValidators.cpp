/*
 * Decides whether a block starts a TIFF image and how long the file is. The maker and CR2 tests
 * run first on the opening window, then the directory walk measures the file, applying
 * checkTIFF_IFD to directories and through it checkTIFF_DE to their entries. A failed step yields
 * no find.
 */
#include "TiffValidators.h"

#include "CatalogueTiffWalk.h"
#include "CatalogueValidation.h"
#include "Tiff_IFD.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kLastMakerOffset = 1011;
constexpr uint16_t kHighestType = 12;

bool odd(uint32_t v)
{
    return v % 2 != 0;
}

} // namespace

bool TiffValidators::namesMaker(std::span<const uint8_t> firstSectors, std::string_view maker)
{
    // The bound lets a match start at 1011 at the latest: with 1024 bytes and a 4-letter maker,
    // the search ends at 1015.
    size_t end = std::min(firstSectors.size(), kLastMakerOffset + maker.size());
    auto found = std::search(firstSectors.begin(), firstSectors.begin() + end, maker.begin(), maker.end());
    return found != firstSectors.begin() + end;
}

bool TiffValidators::isCr2(std::span<const uint8_t> firstSector)
{
    return firstSector.size() >= 12 && std::memcmp(firstSector.data() + 8, "CR\x02\x00", 4) == 0;
}

bool TiffValidators::checkTIFF_DE(const Tiff_DE& entry)
{
    const STiff_DE& e = entry.DE();
    if (e.count == 0 || e.type == 0 || e.type > kHighestType)
        return false;
    // Two 2-byte values fill the 4-byte field themselves; from three on, it holds an offset. For
    // 4-byte values that begins at two.
    if ((e.type == 3 || e.type == 8) && e.count >= 3 && odd(e.valueOrOffset))
        return false;
    if ((e.type == 4 || e.type == 9) && e.count >= 2 && odd(e.valueOrOffset))
        return false;
    return true;
}

bool TiffValidators::checkTIFF_IFD(const Tiff_IFD& ifd)
{
    const STiff_IFD& d = ifd.IFD();
    if (odd(d.offset) || odd(d.size) || odd(d.nextOffset))
        return false;
    return std::all_of(ifd.DEArray().begin(), ifd.DEArray().end(), checkTIFF_DE);
}

std::optional<CatalogueFind> TiffValidators::checkTIFF_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, 2);
    auto first = r.window(0);
    if (!first || namesMaker(*first, "NIKO") || namesMaker(*first, "SONY") || isCr2(*first))
        return std::nullopt;
    auto measure = CatalogueTiffWalk::measure(v, atBlock, {.test = checkTIFF_IFD});
    if (!measure)
        return std::nullopt;
    return CatalogueFind::of(measure->total);
}
