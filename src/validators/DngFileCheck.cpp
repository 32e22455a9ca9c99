/*
 * Sizes a DNG by walking IFD0 up to its SubIFDs entry, then handing over to one of two helpers,
 * for a single SubIFD or for a raw and preview pair. The helpers return the raw data's end, and
 * the pair's helper also records the preview's place and size in the scan context. The caller adds
 * that size back from the context, so the context fields act as a result channel and are cleared
 * first. When the total does not reach past IFD0, the length is estimated from IFD0's own entries
 * instead. An empty optional from a helper rejects the file.
 */
#include "DngFileCheck.h"

#include "CancelScanning.h"
#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffReader.h"
#include "TiffTag.h"

#include <algorithm>

namespace {

constexpr uint64_t kLengthCap = 0xC800000;
constexpr uint32_t kOffsetCap = 0x9600000;
constexpr uint16_t kMostEntries = 100;
constexpr uint32_t kMostSubDirectories = 10;
constexpr uint64_t kLeastLength = 100;
constexpr uint64_t kSlack = 512;
constexpr uint64_t kSmallestReported = 1025;
constexpr uint16_t kXmp = 700;
constexpr std::string_view kIstD = "PENTAX *ist D";

bool isOffsets(uint16_t tag)
{
    return tag == TiffTag::StripOffsets || tag == TiffTag::TileOffsets;
}

bool isByteCounts(uint16_t tag)
{
    return tag == TiffTag::StripByteCounts || tag == TiffTag::TileByteCounts;
}

bool inRange(uint64_t length)
{
    return length >= kLeastLength && length <= kLengthCap;
}

// The sizes of the fallback sum: the standard's, none for type 0, 8 for an unknown type.
uint64_t sumSize(uint16_t type)
{
    if (type == 0)
        return 0;
    return type > 12 ? 8 : TiffReader::typeSize(type);
}

} // namespace

// Carries IFD0's position and size to the helpers. Only previewOffset changes during the walk,
// which is why twoSubDirectories takes it by non-const reference.
struct DngFileCheck::Walk {
    uint64_t sector;
    uint32_t first;
    uint16_t count;
    // Where the preview starts in the file (0 until the second SubIFD names it).
    uint64_t previewOffset = 0;

    // A TIFF directory is a 2-byte entry count, 12 bytes for each entry and a 4-byte link to the
    // next directory, so 50 entries take 606 bytes.
    uint64_t directoryLength() const { return 12 * uint64_t(count) + 6; }
    // The least raw end of a file with two SubIFDs.
    uint64_t leastEnd() const { return first + 12 * uint64_t(count) + 8; }
};

DngFileCheck::DngFileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::dng(), readDiskFromDngFileCheck, mountPath, context)
{
}

bool DngFileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

uint64_t DngFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    ReadWindow window(readDiskFromDngFileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);
    auto ifd0 = tiff.sizedFirstDirectory(header);
    if (!ifd0)
        return 0;
    uint32_t first = ifd0->offset;
    uint16_t count = ifd0->count;
    Walk walk{sector, first, count};
    // The preview size is added to the length at the end even when no SubIFD sets it, so a value
    // left from an earlier candidate would inflate this file.
    context_.u64RawJpgFileSize = 0;
    context_.u64RawJpgFileSectorNumber = 0;

    uint64_t length = 0;
    bool istD = false;
    for (uint32_t i = 0; i < walk.count; ++i) {
        if (bCancelScanning)
            return 0;
        auto e = tiff.entry(first, i);
        if (!e)
            return 0;
        if (e->tag == kXmp) {
            length += 4 * uint64_t(e->count);
        } else if (e->tag == TiffTag::Model) {
            if (e->value > kOffsetCap)
                return 0;
            // Only the first 13 bytes are compared, so a longer model name with the same beginning
            // sets the flag too. A failed read rejects the file whatever the camera.
            auto model = tiff.bytes(e->value, kIstD.size());
            if (!model)
                return 0;
            istD = istD || *model == kIstD;
        } else if (e->tag == TiffTag::SubIFDs) {
            // With a count of 1 the value is the SubIFD's own offset; with 2 to 10 it is the
            // offset of an array of offsets.
            if (e->count < 1 || e->count > kMostSubDirectories || e->value > kLengthCap)
                return 0;
            auto end = e->count == 1 ? oneSubDirectory(tiff, walk, e->value, length)
                                     : twoSubDirectories(tiff, walk, e->value, length);
            if (!end)
                return 0;
            length = *end;
            // Entries after SubIFDs are not looked at. In a directory sorted by tag, Model (272)
            // comes before SubIFDs (330) and has been seen by now, while XMP (700) comes later and
            // adds to the length only when there is no SubIFDs entry.
            break;
        }
    }

    // The *ist D names a preview that may lie inside its raw data: it counts only when it
    // starts at or past the end found so far.
    if (!istD || walk.previewOffset >= length)
        length += context_.u64RawJpgFileSize;
    // The raw end has to reach the end of IFD0: with IFD0 at 8 and 50 entries that is 8 + 606 =
    // 614. Anything shorter falls through to the estimate.
    if (length >= first + walk.directoryLength())
        return inRange(length) ? length + kSlack : 0;
    return directorySize(tiff, walk);
}

// Each byte-counts entry is added to the last offset seen, so offsets must come first in the
// directory. A later byte-counts entry replaces the length instead of taking the maximum, and the
// length passed in survives only when the SubIFD has no byte counts.
std::optional<uint64_t> DngFileCheck::oneSubDirectory(
    TiffReader& tiff, const Walk& walk, uint32_t sub, uint64_t length)
{
    auto count = tiff.entryCount(sub);
    if (!count || *count < 2 || *count > kMostEntries)
        return std::nullopt;
    uint64_t directoryEnd = walk.first + walk.directoryLength();
    uint64_t lastData = 0;
    for (uint32_t k = 0; k < *count; ++k) {
        auto s = tiff.entry(sub, k);
        if (!s)
            return std::nullopt;
        if (!isOffsets(s->tag) && !isByteCounts(s->tag))
            continue;
        auto value = tiff.lastValue(*s, 2, 65534, kOffsetCap);
        if (!value)
            return std::nullopt;
        if (isOffsets(s->tag)) {
            lastData = *value;
            continue;
        }
        uint64_t e = *value + lastData;
        bool fromArray = s->count >= 2 && s->count <= 65534;
        // A single strip or tile that ends at or before IFD0's start is no usable end, so the end
        // of IFD0 stands in for it.
        if (!fromArray) {
            length = e > walk.first ? e : directoryEnd;
            continue;
        }
        if (e <= walk.first)
            e += walk.directoryLength();
        // Data ending before the SubIFD leaves that directory uncounted, so its size is added: an
        // end of 32,768 with a 20-entry SubIFD further on becomes 32,768 + 246 = 33,014.
        if (e < sub) {
            e += 12 * uint64_t(*count) + 6;
            length = e > walk.first ? e : directoryEnd;
        } else {
            length = e;
        }
    }
    return length;
}

// Only the first two SubIFDs count: the raw image and the preview.
std::optional<uint64_t> DngFileCheck::twoSubDirectories(TiffReader& tiff, Walk& walk, uint32_t array, uint64_t length)
{
    auto rawSub = tiff.u32(array);
    auto previewSub = tiff.u32(uint64_t(array) + 4);
    if (!rawSub || !previewSub || *rawSub > kOffsetCap || *previewSub > kOffsetCap)
        return std::nullopt;
    uint64_t lastData = 0;
    for (int k = 0; k < 2; ++k) {
        uint32_t sub = k == 0 ? *rawSub : *previewSub;
        auto count = tiff.entryCount(sub);
        if (!count || *count < 2 || *count > kMostEntries)
            return std::nullopt;
        for (uint32_t i = 0; i < *count; ++i) {
            auto s = tiff.entry(sub, i);
            if (!s)
                return std::nullopt;
            if (isOffsets(s->tag)) {
                auto value = tiff.lastValue(*s, 2, UINT32_MAX, kOffsetCap);
                if (!value)
                    return std::nullopt;
                // The first pass keeps the raw offset for the sum below; the second only records
                // where the preview starts, so the preview never moves lastData.
                if (k == 0) {
                    lastData = *value;
                } else {
                    context_.placeRawJpg(walk.sector, *value);
                    walk.previewOffset = *value;
                }
                continue;
            }
            if (!isByteCounts(s->tag))
                continue;
            if (s->count <= 1) {
                if (k == 1) {
                    context_.u64RawJpgFileSize = s->value;
                    context_.bRawJpgFileFound = true;
                    continue;
                }
                uint64_t e = s->value + lastData;
                if (e < walk.first)
                    e += walk.directoryLength();
                // The floor lies two bytes past the end of IFD0, so a length set here passes the
                // caller's test and the estimate from IFD0 is not used.
                length = std::max(e, walk.leastEnd());
                continue;
            }
            auto value = tiff.lastValue(*s, 2, UINT32_MAX);
            if (!value)
                return std::nullopt;
            uint64_t e;
            if (k == 1) {
                context_.u64RawJpgFileSize = *value;
                // The minimum size applies only to a preview with an array of byte counts; one
                // with a single count is flagged as found whatever its size.
                if (*value >= kSmallestReported)
                    context_.bRawJpgFileFound = true;
                // The preview's size is left out here because the caller adds it. The raw end
                // still goes through the adjustments below, now against the preview's SubIFD:
                // 5,000,000 before a 15-entry directory becomes 5,000,186.
                e = length;
            } else {
                e = *value + lastData;
            }
            if (e < walk.first)
                e += walk.directoryLength();
            if (e < sub)
                e += 12 * uint64_t(*count) + 6;
            length = std::max(e, walk.leastEnd());
        }
    }
    return length;
}

// The size of IFD0 and of the values that lie past it.
uint64_t DngFileCheck::directorySize(TiffReader& tiff, const Walk& walk)
{
    uint64_t sum = 0;
    for (uint32_t i = 0; i < walk.count; ++i) {
        auto e = tiff.entry(walk.first, i);
        if (!e)
            return 0;
        // The value field is taken as an offset when it is larger than IFD0's own. Such an entry
        // adds its count times its type's size, so 20 ASCII characters add 20 bytes.
        if (e->value > walk.first)
            sum += uint64_t(e->count) * sumSize(e->type);
    }
    // The slack is included before the range check here, so the lower bound is always met and only
    // the upper one can reject.
    uint64_t length = walk.first + walk.directoryLength() + sum + kSlack;
    return inRange(length) ? length : 0;
}
