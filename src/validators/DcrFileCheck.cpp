/*
 * The size walk goes from IFD0's entries to its SubIFDs and, in each, pairs strip offsets with
 * strip byte counts to get an end; the largest end wins. Private data is added as a capped amount,
 * then a fixed slack. Recognition is left to the camera analysis, which uses the same disk reader
 * and scan context. The walk takes its byte order from that context, so a flag must be set
 * beforehand. A failed read or an out-of-range count or offset rejects the whole file.
 */
#include "DcrFileCheck.h"

#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffReader.h"
#include "TiffTag.h"

#include <algorithm>

namespace {

constexpr uint64_t kLengthCap = 0xC800000;
constexpr uint32_t kOneSubCap = 0x9600000;
constexpr uint32_t kArrayCap = 0x9600000;
constexpr uint16_t kMostEntries = 100;
constexpr uint32_t kMostSubDirectories = 10;
constexpr uint64_t kMostPrivateData = 0x4B000;
constexpr uint64_t kLeastLength = 100;
constexpr uint64_t kSlack = 512;

} // namespace

// analysis_ is built from the path and the reader, so both must stay declared before it in the
// class: members are initialised in declaration order.
DcrFileCheck::DcrFileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::dcr(), readDiskFromDcrFileCheck, mountPath, context)
{
}

bool DcrFileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

// The stop request is not looked at: at most ten SubIFDs of 100 entries bound the walk.
uint64_t DcrFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    ReadWindow window(readDiskFromDcrFileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);
    auto ifd0 = tiff.sizedFirstDirectory(header);
    if (!ifd0)
        return 0;
    uint32_t first = ifd0->offset;
    uint16_t count = ifd0->count;
    uint64_t end = 0;
    uint64_t extra = 0;
    uint64_t lastOffset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto e = tiff.entry(first, i);
        if (!e)
            return 0;
        if (e->tag != TiffTag::SubIFDs)
            continue;
        if (e->count < 1 || e->count > kMostSubDirectories)
            return 0;
        for (uint32_t n = 0; n < e->count; ++n) {
            uint32_t sub = e->value;
            if (e->count == 1) {
                if (sub > kOneSubCap)
                    return 0;
            } else {
                // With several SubIFDs the value points to an array of 32-bit offsets: for a value
                // of 0x200 and a count of 3 they lie at 0x200, 0x204 and 0x208.
                auto offset = tiff.u32(uint64_t(e->value) + 4 * n);
                if (!offset || *offset > kLengthCap)
                    return 0;
                sub = *offset;
            }
            auto subCount = tiff.entryCount(sub);
            if (!subCount || *subCount > kMostEntries)
                return 0;
            for (uint32_t k = 0; k < *subCount; ++k) {
                auto s = tiff.entry(sub, k);
                if (!s)
                    return 0;
                if (s->tag == TiffTag::KodakPrivate) {
                    // The cap holds for the sum over the SubIFDs: counts of 50,000 and 40,000 give
                    // 200,000, then 307,200 instead of 360,000.
                    extra = std::min(extra + 4 * uint64_t(s->count), kMostPrivateData);
                    continue;
                }
                if (s->tag != TiffTag::StripOffsets && s->tag != TiffTag::StripByteCounts)
                    continue;
                auto value = tiff.lastValue(*s, 2, 65534, kArrayCap);
                if (!value)
                    return 0;
                if (s->tag == TiffTag::StripOffsets) {
                    lastOffset = *value;
                    continue;
                }
                // The offsets entry must come before the byte counts, as TIFF's ascending tag
                // order (273, 279) has it. An offset of 0x10000 and a count of 0x5000 end at
                // 0x15000.
                end = std::max(end, *value + lastOffset);
                if (s->count >= 2 && s->count <= 65534)
                    break;
            }
        }
    }
    uint64_t length = end + extra;
    // Without any strip or private data the length is 0 and fails the lower bound. The slack is
    // added after the check, so a result may exceed the cap by 512.
    return length >= kLeastLength && length <= kLengthCap ? length + kSlack : 0;
}
