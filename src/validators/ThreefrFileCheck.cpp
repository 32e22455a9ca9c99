/*
 * Finds the length of a candidate from the last raw strip of the directory that its SubIFDs entry
 * names. The header test goes to the shared analysis, and the sizing needs the byte order kept in
 * ScanContext, so the test comes first. Strip offset and strip byte count are met in that order
 * and added, and the sum is checked against limits before a long one is shortened.
 */
#include "ThreefrFileCheck.h"

#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffReader.h"
#include "TiffTag.h"

namespace {

constexpr uint64_t kLengthCap = 0xC800000;
constexpr uint32_t kSubCap = 0x9600000;
constexpr uint32_t kArrayCap = 0x9600000;
constexpr uint64_t kLeastLength = 100;
// A strip end past this is taken as this much too long.
constexpr uint64_t kLongestExact = 0x1DFFFFF;
constexpr uint64_t kLongExcess = 0xA00000;

} // namespace

ThreefrFileCheck::ThreefrFileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::threefr(), readDiskFromThreefrFileCheck, mountPath, context)
{
}

bool ThreefrFileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

uint64_t ThreefrFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    ReadWindow window(readDiskFromThreefrFileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);
    auto ifd0 = tiff.sizedFirstDirectory(header);
    if (!ifd0)
        return 0;
    uint32_t first = ifd0->offset;
    uint16_t count = ifd0->count;
    uint64_t length = 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto e = tiff.entry(first, i);
        if (!e)
            return 0;
        if (e->tag != TiffTag::SubIFDs)
            continue;
        // The value field names one SubIFD, whose count has no bound: its entries are walked
        // as far as they lie in the window read at it, up to its first StripByteCounts.
        uint32_t sub = e->value;
        if (sub > kSubCap)
            return 0;
        auto subCount = tiff.entryCount(sub);
        if (!subCount)
            return 0;
        // Bounding the walk to the window keeps a huge, false count from causing a long run of
        // reads.
        uint32_t inside = tiff.entriesInside(sub, uint64_t(sub) + 2, *subCount);
        uint64_t lastStrip = 0;
        for (uint32_t k = 0; k < inside; ++k) {
            auto s = tiff.entry(sub, k);
            if (!s)
                return 0;
            if (s->tag != TiffTag::StripOffsets && s->tag != TiffTag::StripByteCounts)
                continue;
            auto value = tiff.lastValue(*s, 2, 65535, kArrayCap);
            if (!value)
                return 0;
            if (s->tag == TiffTag::StripOffsets) {
                // Remembered until the byte count comes, since TIFF puts the lower StripOffsets
                // tag first.
                lastStrip = *value;
                continue;
            }
            uint64_t end = *value + lastStrip;
            // A strip end not beyond the first directory is replaced by a figure just past that
            // directory: first 8 with 20 entries gives 8 + 240 + 8 = 256.
            length = end > first ? end : first + 12 * uint64_t(count) + 8;
            // Leaves the SubIFD only. A further SubIFDs entry in the first directory would set
            // length anew.
            break;
        }
    }
    // Also catches the 0 that remains when no strip byte count was found.
    if (length < kLeastLength || length > kLengthCap)
        return 0;
    // 0x1DFFFFF is returned as it is, while 0x1E00000 becomes 0x1400000. The subtraction cannot go
    // below zero, as it is made only above the limit.
    return length <= kLongestExact ? length : length - kLongExcess;
}
