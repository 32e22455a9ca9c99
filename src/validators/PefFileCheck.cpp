/*
 * Sizes a raw file by following its chain of TIFF directories from the one the header names. Strip
 * tags give the end of the raw data and JPEG tags the largest preview; the sum of the two, plus
 * slack, is the length. The byte order must already be in the context, and a failed read, a value
 * out of bounds or a stop request gives 0.
 */
#include "PefFileCheck.h"

#include "CancelScanning.h"
#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffChain.h"
#include "TiffReader.h"
#include "TiffTag.h"

namespace {

constexpr uint32_t kDirectoryLowest = 8;
constexpr uint64_t kLengthCap = 0xC800000;
constexpr uint32_t kArrayCap = 0x9600000;
// The furthest a reported preview may start in the file.
constexpr uint64_t kPreviewCap = 0x9600000;
constexpr uint16_t kMostEntries = 100;
constexpr size_t kMostDirectories = 6;
constexpr uint64_t kLeastLength = 100;
constexpr uint64_t kSlack = 512;

} // namespace

PefFileCheck::PefFileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::pef(), readDiskFromPefFileCheck, mountPath, context)
{
}

bool PefFileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

uint64_t PefFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    uint32_t first = TiffReader::firstDirectory(header, context_.bLittleEndianFile);
    if (first < kDirectoryLowest || first > kLengthCap)
        return 0;
    ReadWindow window(readDiskFromPefFileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);
    // No preview of an earlier candidate enters this length.
    context_.u64RawJpgFileSize = 0;
    context_.u64RawJpgFileSectorNumber = 0;
    uint64_t length = 0;
    uint64_t lastStrip = 0;
    uint64_t jpegOffset = 0;
    TiffChain chain;
    for (uint32_t directory = first;;) {
        // A chain that points back ends there.
        if (!chain.enter(directory))
            break;
        if (bCancelScanning)
            return 0;
        // The directory just entered is already counted, so a seventh one rejects the file,
        // whereas a repeated offset above keeps the length found so far.
        if (directory < kDirectoryLowest || directory > kLengthCap || chain.size() > kMostDirectories)
            return 0;
        auto count = tiff.entryCount(directory);
        if (!count || *count < 2 || *count > kMostEntries)
            return 0;
        // A later directory that lies beyond the length so far adds the size of its table, 126
        // bytes for 10 entries.
        if (chain.size() > 1 && length < directory)
            length += 12 * uint64_t(*count) + 6;
        // Stands in for a strip end that falls before the first directory. With that directory at
        // 8 and 20 entries here it is 248.
        uint64_t floor = first + 12 * uint64_t(*count);
        for (uint32_t i = 0; i < *count; ++i) {
            if (bCancelScanning)
                return 0;
            auto e = tiff.entry(directory, i);
            if (!e)
                return 0;
            if (e->tag == TiffTag::StripOffsets || e->tag == TiffTag::StripByteCounts) {
                auto value = tiff.lastValue(*e, 2, 65534, kArrayCap);
                if (!value)
                    return 0;
                if (e->tag == TiffTag::StripOffsets) {
                    lastStrip = *value;
                } else {
                    length = lastStrip + *value;
                    if (length < first)
                        length = floor;
                }
            } else if (e->tag == TiffTag::JPEGInterchangeFormat) {
                // Kept until the length tag, which follows it in tag order, shows whether this
                // preview is the largest yet; of equal sizes the first stays.
                jpegOffset = e->value;
            } else if (e->tag == TiffTag::JPEGInterchangeFormatLength && e->value > context_.u64RawJpgFileSize) {
                context_.placeRawJpg(sector, jpegOffset);
                context_.u64RawJpgFileSize = e->value;
                // A preview starting past the cap is not flagged as found, but its size still
                // enters the total.
                context_.bRawJpgFileFound = jpegOffset <= kPreviewCap;
            }
        }
        auto next = tiff.nextDirectory(directory, *count);
        if (!next)
            return 0;
        if (*next == 0)
            break;
        directory = *next;
    }
    // A 2,000,000-byte preview and a strip end at 10,000,000 give 12,000,512 with the slack.
    uint64_t total = context_.u64RawJpgFileSize + length;
    return total >= kLeastLength && total <= kLengthCap ? total + kSlack : 0;
}
