/*
 * Sizes still images from their own structure. JPEG, GIF and PNG are walked block by block with a
 * position that counts bytes from the hit's first sector, while BMP and ICNS give their length in
 * a header field. A GIF or PNG walk that meets unreadable or foreign bytes ends the file there
 * instead of rejecting it. JPEG needs a second pass, a search for its end marker, because the scan
 * data carries no length.
 */
#include "ImageValidators.h"

#include "ByteView.h"
#include "CatalogueValidation.h"

#include <algorithm>
#include <array>

namespace {

// A step that may read across a sector's end reads from a window one sector larger.
constexpr uint32_t kWalkSectors = 2;

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kBaselineFrame = 0xC0;
constexpr std::array<uint8_t, 2> kEndOfImage{0xFF, 0xD9};
// Sectors searched for the end marker beyond three quarters of the estimate.
constexpr uint64_t kSearchSlack = 63;

constexpr uint8_t kImageDescriptor = 0x2C;
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kTrailer = 0x3B;
// Zeros between blocks are padding, but no GIF holds a run this long; without the bound a
// GIF header over zeroed space would be sized, and jumped over, to the area's end.
constexpr uint32_t kLongestZeroRun = 2048;

constexpr uint32_t kLongestIcns = 10000000;

// Bit 7 says that a table follows and the low three bits give its size: 0xF7 gives 3 << 8 = 768
// bytes, 0x77 gives 0.
uint64_t colourTableBytes(uint8_t flags)
{
    return flags & 0x80 ? uint64_t(3) << ((flags & 7) + 1) : 0;
}

bool isAsciiLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool validBitDepth(uint8_t depth)
{
    return depth == 1 || (depth >= 2 && depth <= 16 && depth % 2 == 0);
}

bool validColourType(uint8_t type)
{
    return type == 0 || type == 2 || type == 3 || type == 4 || type == 6;
}

// The file's length when its end was not found: up to the estimate, or, when that reaches
// the area's end, up to the area's last sector.
uint64_t jpegEstimate(const BlockAreaReader& r, uint64_t firstSector, uint64_t estimate)
{
    uint64_t left = r.bytesInArea() / r.bytesPerSector();
    // The first test keeps the subtraction from wrapping. With 1000 sectors left and a first
    // sector of 10, an estimate of 989 gives 999 sectors, and any larger one falls through to the
    // same 999.
    if (firstSector < left && estimate < left - firstSector)
        return (firstSector + estimate) * r.bytesPerSector();
    return left > 1 ? (left - 1) * r.bytesPerSector() : 0;
}

} // namespace

std::optional<CatalogueFind> ImageValidators::checkJPGFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig&)
{
    BlockAreaReader walk = v.reader(atBlock, kWalkSectors);
    auto b2 = walk.u8(2);
    auto b3 = walk.u8(3);
    auto firstLength = walk.be16(4);
    if (!b2 || !b3 || !firstLength)
        return std::nullopt;
    if (*b2 != kMarker && (*b3 == 0x00 || *b3 == 0xFF))
        return std::nullopt;

    // The segments, stepped over by their length fields up to the scan after the frame.
    uint64_t position = 2;
    uint64_t length = *firstLength;
    bool frameSeen = false;
    bool scanSeen = false;
    bool scanWasSeen = false;
    uint64_t width = 0;
    uint64_t height = 0;
    while (length != 0 && !v.stopRequested()) {
        // A length counts its own two bytes but not the two of the marker, so a first segment of
        // length 16 at offset 2 puts the next marker at 20.
        position += length + 2;
        auto b = walk.u8(position);
        auto c = walk.u8(position + 1);
        auto next = walk.be16(position + 2);
        if (!b || !c || !next)
            return CatalogueFind::of(walk.cutToArea(position));
        bool continues = false;
        if (*b == kMarker && *c == kStartOfScan) {
            scanSeen = true;
        } else {
            if (*b == kMarker && *c == kBaselineFrame) {
                auto h = walk.be16(position + 5);
                auto w = walk.be16(position + 7);
                if (!h || !w)
                    return CatalogueFind::of(walk.cutToArea(position));
                height = *h;
                width = *w;
                frameSeen = true;
            }
            if (!scanSeen) {
                if (*b != kMarker || *c == 0x00 || *c == 0xFF)
                    return std::nullopt;
                continues = true;
            }
        }
        length = *next;
        // With the frame's size known, the position moves over the scan header to the first byte
        // of compressed data.
        if (frameSeen && !continues) {
            position += length + 2;
            break;
        }
        // Without a baseline frame the walk would step on through the scan's data by
        // whatever "lengths" it holds, far past the file: it ends at the data's first byte.
        if (scanWasSeen && !continues)
            break;
        scanWasSeen = scanSeen;
    }

    // The end marker, searched for from the first byte after the walk.
    uint32_t sector = walk.bytesPerSector();
    // One and a half bytes a pixel: 1600 by 1200 gives 2,880,000 bytes, or 5625 sectors of 512,
    // and the search bound lies 4218 + 63 sectors on. Without a baseline frame the estimate is 0
    // and only the slack remains.
    uint64_t estimate = ((width * height * 3) >> 1) / sector;
    uint64_t firstSector = position / sector;
    uint64_t searchEnd = firstSector + ((estimate * 3) >> 2) + kSearchSlack;
    BlockAreaReader search = v.reader(atBlock, CatalogueValidation::kSearchWindowSectors);
    auto found = search.findForward(firstSector, position % sector, searchEnd, kEndOfImage);
    using End = BlockAreaReader::Search::End;
    if (found.end == End::Found)
        return CatalogueFind::withEnd(found.offset + kEndOfImage.size());
    if (found.end == End::ReadFailed)
        return CatalogueFind::of(search.cutToArea(std::max(position, found.offset)));
    return CatalogueFind::of(jpegEstimate(search, firstSector, estimate));
}

std::optional<CatalogueFind> ImageValidators::checkBMPFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, 1);
    // Two 16-bit reserved fields are read as one value, so both must be 0.
    auto reserved = r.le32(6);
    auto size = r.le32(2);
    if (!reserved || !size || *reserved != 0)
        return std::nullopt;
    return CatalogueFind::of(*size);
}

std::optional<CatalogueFind> ImageValidators::checkICNS_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, 1);
    auto length = r.be32(4);
    if (!length || *length > kLongestIcns)
        return std::nullopt;
    return CatalogueFind::of(*length);
}

std::optional<CatalogueFind> ImageValidators::checkGIFFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, kWalkSectors);
    uint64_t position = 13;
    bool trailer = false;
    // Captures by reference, so each exit reports the position reached at that moment, plus the
    // trailer byte when it was met.
    auto walked = [&] { return CatalogueFind::of(r.cutToArea(position + (trailer ? 1 : 0))); };

    auto screen = r.u8(10);
    if (!screen)
        return walked();
    position += colourTableBytes(*screen);
    auto b = r.u8(position);
    if (!b || (trailer = *b == kTrailer))
        return walked();
    uint32_t zeros = 0;
    while (!v.stopRequested()) {
        if (!(b = r.u8(position)))
            return walked();
        if (*b == kImageDescriptor) {
            zeros = 0;
            auto flags = r.u8(position + 9);
            if (!flags)
                return walked();
            position += 10 + colourTableBytes(*flags);
            auto size = r.u8(position + 1);
            if (!size)
                return walked();
            // The data sub-blocks, up to the zero size that ends them.
            while (*size != 0) {
                if (v.stopRequested())
                    return walked();
                // The position stays one byte before the size it reads next: with the code size
                // byte at 100 and sub-blocks of 50 and 0, it goes to 151, then to the terminator
                // at 152.
                if (!(size = r.u8(position + 1)))
                    return walked();
                position += *size + 1;
            }
            // Steps past the terminator; an image without sub-blocks lands on it instead, and the
            // outer loop takes it as padding.
            ++position;
            if (!(b = r.u8(position)) || (trailer = *b == kTrailer))
                return walked();
        } else if (*b == kExtension) {
            zeros = 0;
            auto first = r.u8(position + 2);
            if (!first)
                return walked();
            // Introducer, label, size byte and first sub-block: a graphic control extension of
            // size 4 moves 7 bytes, onto its zero terminator, which the outer loop passes as
            // padding.
            position += *first + 3;
            auto size = r.u8(position);
            if (!size)
                return walked();
            if (*size != 0) {
                position += *size + 1;
                if ((trailer = *size == kTrailer))
                    return walked();
            }
        } else if (*b == 0) {
            // The count starts again at each block; 2048 zeros are passed and stay in the length,
            // and the next one ends the walk.
            if (zeros == kLongestZeroRun)
                return walked();
            ++zeros;
            ++position;
        } else {
            trailer = *b == kTrailer;
            return walked();
        }
    }
    return walked();
}

bool ImageValidators::checkPNG_Chunk(std::span<const uint8_t, 8> chunk)
{
    if (chunk[0] & 0x80)
        return false;
    return std::all_of(chunk.begin() + 4, chunk.end(), isAsciiLetter);
}

std::optional<CatalogueFind> ImageValidators::checkPNGFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, kWalkSectors);
    auto header = r.bytes(8, 21);
    if (!header)
        return std::nullopt;
    ByteView ihdr(*header);
    uint32_t width = ihdr.be32(8);
    uint32_t height = ihdr.be32(12);
    if (ihdr.be32(0) != 13 || !ihdr.matches(4, "IHDR") || width == 0 || height == 0
        || ((width | height) & 0x80000000u) != 0 || !validBitDepth(ihdr.u8(16)) || !validColourType(ihdr.u8(17))
        || ihdr.u8(18) != 0 || ihdr.u8(19) != 0 || ihdr.u8(20) > 1)
        return std::nullopt;

    // The signature's 8 bytes and the whole IHDR chunk, 25 with its CRC.
    uint64_t position = 33;
    while (!v.stopRequested()) {
        auto chunk = r.bytes(position, 8);
        if (!chunk || !checkPNG_Chunk(chunk->first<8>()))
            break;
        ByteView fields(*chunk);
        // Length, type and CRC add 12 to the contents, in 64 bits so that the sum cannot wrap. An
        // IEND of length 0 at 5000 ends the file at 5012.
        position += uint64_t(fields.be32(0)) + 12;
        if (fields.matches(4, "IEND"))
            break;
    }
    // The last chunk's length comes from its header alone and may point past the area.
    return CatalogueFind::of(r.cutToArea(position));
}
