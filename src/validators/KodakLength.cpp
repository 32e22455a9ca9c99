/*
 * Takes the end of the last strip, tile or embedded JPEG as the length of a Kodak file. fileSize
 * scans IFD0 in entry order and keeps two pieces of running state: whether IFD0 is the
 * full-resolution image, and the last data offset seen. A count entry adds its value to that
 * offset, so the offset entry has to come first, as it does in TIFF's ascending tag order. A
 * failed read or a broken limit rejects the file.
 */
#include "KodakLength.h"

#include "TiffReader.h"
#include "TiffTag.h"

namespace {

constexpr uint64_t kLengthCap = 0xC800000;
constexpr uint32_t kArrayCap = 0x9600000;
constexpr uint16_t kMostEntries = 100;
constexpr uint64_t kLeastLength = 100;

bool isOffsetTag(uint16_t tag)
{
    return tag == TiffTag::StripOffsets || tag == TiffTag::TileOffsets || tag == TiffTag::JPEGInterchangeFormat;
}

bool isCountTag(uint16_t tag)
{
    return tag == TiffTag::StripByteCounts || tag == TiffTag::TileByteCounts
        || tag == TiffTag::JPEGInterchangeFormatLength;
}

} // namespace

KodakLength::Rules KodakLength::Rules::kdc()
{
    return {std::nullopt, 25, 65534, 512};
}

KodakLength::Rules KodakLength::Rules::k25()
{
    return {kArrayCap, std::nullopt, UINT32_MAX, 0};
}

uint64_t KodakLength::fileSize(TiffReader& tiff, FileHeader header, const Rules& rules)
{
    auto ifd0 = tiff.sizedFirstDirectory(header);
    if (!ifd0)
        return 0;
    uint32_t first = ifd0->offset;
    uint16_t count = ifd0->count;
    uint64_t end = 0;
    uint64_t fallback = first + 12 * uint64_t(count) + 8;
    uint64_t lastOffset = 0;
    // An end at or before IFD0 is replaced by a position just past its entries: offset 8 with 10
    // entries gives 8 + 120 + 8 = 136.
    auto endAt = [&](uint32_t byteCount) {
        end = byteCount + lastOffset;
        if (end <= first)
            end = fallback;
    };
    bool fullResolution = false;
    for (uint32_t i = 0; i < count; ++i) {
        auto e = tiff.entry(first, i);
        if (!e)
            return 0;
        if (e->tag == TiffTag::NewSubfileType && e->value == 0) {
            fullResolution = true;
        } else if (!fullResolution && e->tag == TiffTag::SubIFDs) {
            if (rules.subCap && e->value > *rules.subCap)
                return 0;
            auto subCount = tiff.entryCount(e->value);
            if (!subCount || *subCount > kMostEntries)
                return 0;
            for (uint32_t k = 0; k < *subCount; ++k) {
                auto s = tiff.entry(e->value, k);
                if (!s)
                    return 0;
                if (s->tag != TiffTag::StripOffsets && s->tag != TiffTag::StripByteCounts)
                    continue;
                if (rules.subStripsMost && s->count > *rules.subStripsMost)
                    return 0;
                auto value = tiff.lastValue(*s, 2, 65534, kArrayCap);
                if (!value)
                    return 0;
                if (s->tag == TiffTag::StripOffsets) {
                    lastOffset = *value;
                } else {
                    endAt(*value);
                    // Leaves the SubIFD only; the scan of IFD0 goes on, and a later SubIFDs entry
                    // can replace end.
                    break;
                }
            }
        } else if (fullResolution && (isOffsetTag(e->tag) || isCountTag(e->tag))) {
            auto value = tiff.lastValue(*e, 2, rules.fullArrayMost, kArrayCap);
            if (!value)
                return 0;
            if (isOffsetTag(e->tag)) {
                lastOffset = *value;
            } else {
                endAt(*value);
                break;
            }
        }
    }
    // With no count entry met, end is still 0 and the lower bound rejects the file. A last strip
    // of 50000 bytes at 900000 gives 950000 for K25 and 950512 for KDC.
    return end >= kLeastLength && end <= kLengthCap ? end + rules.slack : 0;
}
