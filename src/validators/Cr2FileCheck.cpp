#include "Cr2FileCheck.h"

#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffChain.h"
#include "TiffReader.h"
#include "TiffTag.h"

namespace {

constexpr uint32_t kDirectoryLowest = 8;
constexpr uint64_t kLengthCap = 0xC800000;
// The furthest the raw data may end, and the highest offset of a strip array.
constexpr uint64_t kEndCap = 0x9600000;
constexpr uint16_t kMostEntries = 100;
constexpr int kMostDirectories = 25;
constexpr uint64_t kLeastLength = 100;
// Strip tags of the last directory with these counts keep their values in an array.
constexpr uint32_t kArrayFewest = 2;
constexpr uint32_t kArrayMost = 65534;

} // namespace

Cr2FileCheck::Cr2FileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::cr2(), readDiskFromCr2FileCheck, mountPath, context)
{
}

bool Cr2FileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

// A chain that cannot be read takes back the preview IFD0 reported (its flag stays).
uint64_t Cr2FileCheck::failedRead()
{
    context_.u64RawJpgFileSectorNumber = 0;
    context_.u64RawJpgFileSize = 0;
    context_.uExtraBytesOfJpgFileOffset = 0;
    return 0;
}

uint64_t Cr2FileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    uint32_t first = TiffReader::firstDirectory(header, context_.bLittleEndianFile);
    if (first < kDirectoryLowest || first > kLengthCap)
        return 0;
    ReadWindow window(readDiskFromCr2FileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);

    // What a StripByteCounts array of the last directory gave.
    uint64_t arrayEnd = 0;
    TiffChain chain;
    chain.enter(first);
    uint64_t directory = first;
    for (int index = 0;; ++index) {
        if (index >= kMostDirectories)
            return 0;
        auto count = tiff.entryCount(directory);
        if (!count || *count < 2 || *count > kMostEntries)
            return failedRead();
        auto next = tiff.nextDirectory(directory, *count);
        if (!next)
            return failedRead();
        // A next offset that points back ends the chain as a 0 would.
        bool last = *next == 0 || !chain.enter(*next);
        if (index == 0 || last) {
            uint64_t lastStrip = 0;
            for (uint32_t i = 0; i < *count; ++i) {
                auto e = tiff.entry(directory, i);
                if (!e)
                    return failedRead();
                if (index == 0) {
                    // IFD0's strips are the full-size JPEG.
                    if (e->tag == TiffTag::StripOffsets) {
                        context_.placeRawJpg(sector, e->value);
                    } else if (e->tag == TiffTag::StripByteCounts) {
                        context_.u64RawJpgFileSize = e->value;
                        context_.bRawJpgFileFound = true;
                    }
                    continue;
                }
                if (e->tag != TiffTag::StripOffsets && e->tag != TiffTag::StripByteCounts)
                    continue;
                auto value = tiff.lastValue(*e, kArrayFewest, kArrayMost, kEndCap);
                if (!value)
                    return 0;
                if (e->tag == TiffTag::StripOffsets) {
                    lastStrip = *value;
                    continue;
                }
                uint64_t end = lastStrip + *value;
                if (end > kEndCap)
                    return 0;
                bool single = e->count < kArrayFewest || e->count > kArrayMost;
                if (single)
                    return end;
                arrayEnd = end;
            }
        }
        if (last)
            break;
        directory = *next;
    }
    return arrayEnd >= kLeastLength && arrayEnd <= kLengthCap ? arrayEnd : 0;
}
