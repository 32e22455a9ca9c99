#include "NefFileCheck.h"

#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffTag.h"

#include <algorithm>

namespace {

constexpr uint64_t kLengthCap = 0xC800000;
constexpr uint32_t kSubCap = 0x9600000;
constexpr uint32_t kArrayCap = 0x9600000;
constexpr uint16_t kMostEntries = 100;
constexpr uint64_t kLeastLength = 100;
constexpr uint64_t kSlack = 512;
// SubIFDs with these counts name their directories in an array of offsets.
constexpr uint32_t kOffsetArrayMost = 65534;
// A damaged count can name 65,534 SubIFDs; a camera writes two or three.
constexpr uint32_t kMostSubDirectories = 10;

bool inRange(uint64_t length)
{
    return length >= kLeastLength && length <= kLengthCap;
}

bool isStripTag(uint16_t tag)
{
    return tag == TiffTag::StripOffsets || tag == TiffTag::StripByteCounts;
}

} // namespace

struct NefFileCheck::Strips {
    uint64_t length = 0;
    uint64_t lastStrip = 0;
    // One SubIFD: a single-valued StripByteCounts ends the computation with this length.
    bool oneSubDirectory = false;
    uint64_t result = 0;
};

NefFileCheck::NefFileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::nef(), readDiskFromNefFileCheck, mountPath, context)
{
}

bool NefFileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

// A strip tag of a SubIFD: one value is the value field, two or more the array's last (a
// count of 0 names nothing and is passed over).
NefFileCheck::Step NefFileCheck::strip(TiffReader& tiff, const TiffReader::Entry& e, Strips& strips)
{
    if (e.count == 0)
        return Step::Go;
    auto value = tiff.lastValue(e, 2, UINT32_MAX, kArrayCap);
    if (!value)
        return Step::Reject;
    if (e.tag == TiffTag::StripOffsets) {
        strips.lastStrip = *value;
        return Step::Go;
    }
    uint64_t end = *value + strips.lastStrip;
    if (strips.oneSubDirectory && e.count == 1) {
        // Without slack; a damaged count can make it 8 GiB.
        strips.result = inRange(end) ? end : 0;
        return Step::Done;
    }
    strips.length = end;
    return Step::Go;
}

uint64_t NefFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    ReadWindow window(readDiskFromNefFileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);
    auto ifd0 = tiff.sizedFirstDirectory(header);
    if (!ifd0)
        return 0;
    uint32_t first = ifd0->offset;
    uint16_t count = ifd0->count;
    // No preview of an earlier candidate takes part in the comparisons below.
    context_.u64RawJpgFileSize = 0;
    context_.u64RawJpgFileSectorNumber = 0;
    uint64_t directoryEnd = 12 * uint64_t(count) + 6;

    std::optional<TiffReader::Entry> subIfds;
    for (uint32_t i = 0; i < count && !subIfds; ++i) {
        auto e = tiff.entry(first, i);
        if (!e)
            return 0;
        if (e->tag == TiffTag::SubIFDs)
            subIfds = e;
    }
    if (!subIfds)
        return inRange(directoryEnd) ? directoryEnd : 0;

    Strips strips;
    uint32_t n = subIfds->count;
    // The SubIFDs to walk: one named by the value field, or those of an array of offsets.
    std::vector<uint64_t> subs;
    if (n == 1) {
        if (subIfds->value > kSubCap)
            return 0;
        subs.push_back(subIfds->value);
        strips.oneSubDirectory = true;
    } else if (n >= 2 && n <= kOffsetArrayMost) {
        if (subIfds->value > kLengthCap)
            return 0;
        for (uint32_t k = 0; k < std::min(n, kMostSubDirectories); ++k) {
            auto offset = tiff.u32(subIfds->value + 4 * uint64_t(k));
            if (!offset)
                return 0;
            subs.push_back(*offset);
        }
    }

    for (uint64_t sub : subs) {
        if (sub > kSubCap)
            return 0;
        auto subCount = tiff.entryCount(sub);
        if (!subCount || *subCount < 2 || *subCount > kMostEntries)
            return 0;
        uint64_t jpegOffset = 0;
        for (uint32_t i = 0; i < *subCount; ++i) {
            auto e = tiff.entry(sub, i);
            if (!e)
                return 0;
            if (isStripTag(e->tag)) {
                Step step = strip(tiff, *e, strips);
                if (step == Step::Reject)
                    return 0;
                if (step == Step::Done)
                    return strips.result;
            } else if (e->tag == TiffTag::JPEGInterchangeFormat) {
                jpegOffset = e->value;
                if (strips.oneSubDirectory)
                    context_.placeRawJpg(sector, jpegOffset);
            } else if (e->tag == TiffTag::JPEGInterchangeFormatLength
                && (strips.oneSubDirectory || e->value > context_.u64RawJpgFileSize)) {
                // Of several SubIFDs' previews the largest is reported.
                if (!strips.oneSubDirectory)
                    context_.placeRawJpg(sector, jpegOffset);
                context_.u64RawJpgFileSize = e->value;
                context_.bRawJpgFileFound = true;
            }
        }
    }

    if (strips.length >= first)
        return inRange(strips.length) ? strips.length + kSlack : 0;
    return inRange(directoryEnd) ? directoryEnd + kSlack : 0;
}
