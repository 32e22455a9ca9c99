/*
 * Measures files built of consecutive atoms by adding up their sizes. The four entry points share
 * atomWalk, each passing it a name test; only the MP4 one looks at the major brand first, to
 * choose an extension or to turn the hit away. A walk that is stopped early still returns the
 * bytes it has passed.
 */
#include "IsoMediaValidators.h"

#include "CatalogueValidation.h"

namespace {

// A step over an atom may read its header across a sector's end.
constexpr uint32_t kWalkSectors = 2;
constexpr uint32_t kLargeSize = 1;
constexpr uint64_t kLargeHeader = 16;

} // namespace

// Works from the last byte to the first; "mdat" passes, while a digit, space or capital in any
// place fails.
bool IsoMediaValidators::checkMP4AtomName(uint32_t type)
{
    for (int shift = 0; shift < 32; shift += 8) {
        uint8_t c = uint8_t(type >> shift);
        if (c < 'a' || c > 'z')
            return false;
    }
    return true;
}

bool IsoMediaValidators::checkMOVAtomName(uint32_t type)
{
    return checkMP4AtomName(type);
}

uint64_t IsoMediaValidators::atomWalk(CatalogueValidation& v, uint64_t atBlock, bool (*nameTest)(uint32_t))
{
    BlockAreaReader r = v.reader(atBlock, kWalkSectors);
    uint64_t position = 0;
    while (!v.stopRequested()) {
        auto size32 = r.be32(position);
        auto type = r.be32(position + 4);
        // A size of 0 would leave the position where it is, so it has to end the walk.
        if (!size32 || !type || *size32 == 0 || !nameTest(*type))
            break;
        uint64_t size = *size32;
        if (size == kLargeSize) {
            auto high = r.be32(position + 8);
            auto low = r.be32(position + 12);
            if (!high || !low)
                break;
            // Halves of 1 and 0 make 4294967296 bytes. This size counts all 16 bytes of its
            // header, so a smaller one ends the walk.
            size = uint64_t(*high) << 32 | *low;
            if (size < kLargeHeader)
                break;
        }
        // position is within the area here, so the subtraction cannot wrap.
        if (size > r.bytesInArea() - position)
            break;
        position += size;
    }
    return position;
}

std::optional<CatalogueFind> IsoMediaValidators::checkMOVFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    return CatalogueFind::of(atomWalk(v, atBlock, &checkMOVAtomName));
}

std::optional<CatalogueFind> IsoMediaValidators::checkMP4FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    BlockAreaReader first = v.reader(atBlock, 1);
    // The brand follows the first atom's size and type.
    auto brand = first.bytes(8, 3);
    if (!brand)
        return std::nullopt;
    const auto& b = *brand;
    if (b[0] == '3' && b[1] == 'g')
        return std::nullopt;
    std::string extension = "mp4";
    if (b[0] == 'M' && b[1] == '4' && b[2] == 'A')
        extension = "m4a";
    else if (b[0] == 'M' && b[1] == '4' && b[2] == 'V')
        extension = "m4v";
    return CatalogueFind{atomWalk(v, atBlock, &checkMP4AtomName), false, extension};
}

std::optional<CatalogueFind> IsoMediaValidators::check3GPP_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    return CatalogueFind::of(atomWalk(v, atBlock, &checkMP4AtomName));
}

std::optional<CatalogueFind> IsoMediaValidators::check3GPP2_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    return CatalogueFind::of(atomWalk(v, atBlock, &checkMP4AtomName));
}
