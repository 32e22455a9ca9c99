/*
 * Sizes a candidate by walking the first directory to its SubIFDs entry and reading the strip and
 * preview entries of the directory named there. The header test is left to the shared analysis,
 * and the sizing relies on the byte-order flags in ScanContext, so it has to follow that test. The
 * preview's place and size go into the RAW-JPG report while the entries are walked, before the
 * length is accepted. A failed read gives 0.
 */
#include "Sr2FileCheck.h"

#include "CancelScanning.h"
#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffReader.h"
#include "TiffTag.h"

namespace {

constexpr uint32_t kFirstLowest = 8;
constexpr uint64_t kLengthCap = 0xC800000;
constexpr uint32_t kSubCap = 0x9600000;
constexpr uint16_t kMostEntries = 100;
constexpr uint64_t kLeastLength = 100;
constexpr uint64_t kSlack = 512;
constexpr uint64_t kLargestUnreported = 1024;

} // namespace

Sr2FileCheck::Sr2FileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::sr2(), readDiskFromSr2FileCheck, mountPath, context)
{
}

bool Sr2FileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

// A stop request gives 0 here, not the length found so far.
uint64_t Sr2FileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    // Without a byte order the directory offset cannot be read.
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    uint32_t first = TiffReader::firstDirectory(header, context_.bLittleEndianFile);
    // An offset below 8 would lie inside the TIFF header itself.
    if (first < kFirstLowest || first > kLengthCap)
        return 0;
    ReadWindow window(readDiskFromSr2FileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);
    auto count = tiff.entryCount(first);
    if (!count || *count > kMostEntries)
        return 0;
    uint64_t end = 0;
    // The end of the first directory: 2 bytes of count, 12 per entry and 4 for the next offset.
    // With first 8 and 10 entries it is 134.
    uint64_t fallback = first + 12 * uint64_t(*count) + 6;
    uint64_t lastOffset = 0;
    for (uint32_t i = 0; i < *count; ++i) {
        if (bCancelScanning)
            return 0;
        auto e = tiff.entry(first, i);
        if (!e)
            return 0;
        if (e->tag != TiffTag::SubIFDs)
            continue;
        if (e->value > kSubCap)
            return 0;
        auto subCount = tiff.entryCount(e->value);
        // One entry could not hold both an offset and its length.
        if (!subCount || *subCount < 2 || *subCount > kMostEntries)
            return 0;
        for (uint32_t k = 0; k < *subCount; ++k) {
            if (bCancelScanning)
                return 0;
            auto s = tiff.entry(e->value, k);
            if (!s)
                return 0;
            if (s->tag == TiffTag::StripOffsets || s->tag == TiffTag::JPEGInterchangeFormat) {
                auto value = tiff.lastValue(*s, 2, UINT32_MAX);
                if (!value)
                    return 0;
                // Kept for the byte count, which follows because TIFF sorts entries by tag. Were
                // the order reversed, the end would be formed with an offset of 0.
                if (s->tag == TiffTag::StripOffsets)
                    lastOffset = *value;
                else
                    context_.placeRawJpg(sector, *value);
            } else if (s->tag == TiffTag::StripByteCounts || s->tag == TiffTag::JPEGInterchangeFormatLength) {
                auto value = tiff.lastValue(*s, 2, 65534);
                if (!value)
                    return 0;
                if (s->tag == TiffTag::StripByteCounts) {
                    end = *value + lastOffset;
                    // Strips that end at or before the first directory cannot mark the file's end,
                    // so the directory's own end stands in.
                    if (end <= first)
                        end = fallback;
                } else {
                    context_.u64RawJpgFileSize = *value;
                    // The size is stored either way, but a preview of 1024 bytes or less does not
                    // raise the flag.
                    if (*value > kLargestUnreported)
                        context_.bRawJpgFileFound = true;
                }
            }
        }
    }
    // Without a SubIFDs entry end is still 0 and fails here. An end of 99 gives 0 and one of 100
    // gives 612.
    return end >= kLeastLength && end <= kLengthCap ? end + kSlack : 0;
}
