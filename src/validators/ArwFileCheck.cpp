/*
 * Sizes Sony raw files from their TIFF directories, while recognition is left to the shared
 * CameraAnalysis with the ARW profile. The model flags in the scan context choose between two
 * walks of the first directory, and without one there is no length. Each walk also records the
 * JPEG preview in the context and withdraws it when it starts past the end found. parentKey clears
 * the model flags, so it must be called after the length has been calculated.
 */
#include "ArwFileCheck.h"

#include "CancelScanning.h"
#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffReader.h"
#include "TiffTag.h"

#include <algorithm>

namespace {

constexpr uint16_t kMostEntries = 100;
constexpr uint32_t kA700SubCap = 0x6400000;
constexpr uint32_t kA100Cap = 0x9600000;
constexpr uint64_t kLengthCap = 0xC800000;
constexpr uint64_t kLeastA100Length = 100;
constexpr uint64_t kLargestPreview = 0x700000;
// Where the A100's private data holds the end of its raw data, counted from its SubIFD.
constexpr uint64_t kA100DataEnd = 148;

// The recorded preview size stays as it was; the cleared flag is what marks the preview as absent.
void withdrawPreview(ScanContext& context)
{
    context.bRawJpgFileFound = false;
    context.u64RawJpgFileSectorNumber = 0;
    context.uExtraBytesOfJpgFileOffset = 0;
}

} // namespace

// analysis_ is built from the reader and mountPath, so both must stay declared before it in the
// class.
ArwFileCheck::ArwFileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::arw(), readDiskFromArwFileCheck, mountPath, context)
{
}

bool ArwFileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

std::string ArwFileCheck::parentKey()
{
    context_.bSonyArwA100File = false;
    context_.bSonyArwA700File = false;
    return "arw";
}

uint64_t ArwFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    if (!context_.bSonyArwA700File && !context_.bSonyArwA100File)
        return 0;
    ReadWindow window(readDiskFromArwFileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);
    uint32_t first = TiffReader::firstDirectory(header, context_.bLittleEndianFile);
    // The A700 walk wins when both flags are set.
    return context_.bSonyArwA700File ? a700Length(tiff, first, sector) : a100Length(tiff, first, sector);
}

// IFD0's preview entries: 513 reports where the preview starts, 514 its size (capped).
bool ArwFileCheck::reportPreview(const TiffReader::Entry& e, uint64_t sector)
{
    if (e.tag == TiffTag::JPEGInterchangeFormat) {
        context_.placeRawJpg(sector, e.value);
        context_.bRawJpgFileFound = true;
        return true;
    }
    if (e.tag == TiffTag::JPEGInterchangeFormatLength) {
        context_.u64RawJpgFileSize = std::min<uint64_t>(e.value, kLargestPreview);
        return true;
    }
    // False lets the caller test the entry for the tags of its own walk.
    return false;
}

// The raw data ends with the last strip of the SubIFD; a preview that lies past it is no
// part of the file.
uint64_t ArwFileCheck::a700Length(TiffReader& tiff, uint32_t first, uint64_t sector)
{
    // An end past the cap gives 0, not a shortened length.
    auto finished = [](uint64_t end) { return end <= kLengthCap ? end : 0; };
    auto count = tiff.entryCount(first);
    if (!count || *count > kMostEntries)
        return 0;
    uint64_t end = 0;
    // The fallback allows 12 bytes for each directory entry: a directory at 8 with 20 entries
    // gives 248.
    uint64_t fallback = first + 12 * uint64_t(*count);
    for (uint32_t i = 0; i < *count; ++i) {
        if (bCancelScanning)
            return finished(end);
        auto e = tiff.entry(first, i);
        if (!e)
            return 0;
        if (reportPreview(*e, sector)) {
            // TIFF directories are sorted by tag, so SubIFDs (330) has normally set end before the
            // preview offset (513) arrives. The break also leaves the size entry (514) unread.
            if (e->tag == TiffTag::JPEGInterchangeFormat && end < e->value) {
                withdrawPreview(context_);
                break;
            }
        } else if (e->tag == TiffTag::SubIFDs) {
            if (e->value > kA700SubCap)
                return 0;
            auto subCount = tiff.entryCount(e->value);
            if (!subCount || *subCount > kMostEntries)
                return 0;
            // Filled by StripOffsets (273), which sorts before StripByteCounts (279); the sum
            // below relies on that order.
            uint64_t lastOffset = 0;
            for (uint32_t k = 0; k < *subCount; ++k) {
                if (bCancelScanning)
                    return finished(end);
                auto s = tiff.entry(e->value, k);
                if (!s)
                    return 0;
                bool strips = s->tag == TiffTag::StripOffsets || s->tag == TiffTag::StripByteCounts;
                if (!strips || s->count == 0 || s->count > 65534)
                    continue;
                auto value = tiff.lastValue(*s, 2, 65534, kA700SubCap);
                if (!value)
                    return 0;
                if (s->tag == TiffTag::StripOffsets) {
                    lastOffset = *value;
                } else {
                    // A last strip at 0x10000 with 0x8000 bytes ends the file at 0x18000.
                    end = *value + lastOffset;
                    if (end < first)
                        end = fallback;
                }
            }
        }
    }
    return finished(end);
}

// The A100 keeps the end of its raw data in its private DNG data.
uint64_t ArwFileCheck::a100Length(TiffReader& tiff, uint32_t first, uint64_t sector)
{
    // Unlike the A700 walk, an end below 100 bytes is refused too, which covers a directory
    // without private data.
    auto finished = [](uint64_t end) { return end >= kLeastA100Length && end <= kLengthCap ? end : 0; };
    auto count = tiff.entryCount(first);
    if (!count || *count < 2 || *count > kMostEntries)
        return 0;
    uint64_t end = 0;
    uint64_t subOffset = 0;
    uint64_t previewOffset = 0;
    for (uint32_t i = 0; i < *count; ++i) {
        if (bCancelScanning)
            return finished(end);
        auto e = tiff.entry(first, i);
        if (!e)
            return 0;
        if (e->tag == TiffTag::SubIFDs) {
            if (e->value > kA100Cap)
                return 0;
            // Kept for the private data entry, whose tag sorts later and whose value counts from
            // the SubIFD.
            subOffset = e->value;
        } else if (reportPreview(*e, sector)) {
            if (e->tag == TiffTag::JPEGInterchangeFormat)
                previewOffset = e->value;
        } else if (e->tag == TiffTag::DNGPrivateData) {
            if (e->value > kA100Cap)
                return 0;
            auto dataEnd = tiff.u32(e->value + kA100DataEnd);
            if (!dataEnd)
                return 0;
            // A SubIFD at 0x2000 and a stored end of 0x900000 give 0x902000. An end before the
            // directory itself is replaced by the 12-bytes-an-entry estimate.
            end = *dataEnd + subOffset;
            if (end < first)
                end = first + 12 * uint64_t(*count);
        }
    }
    // Tested after the loop because the private data tag sorts after the preview's, so end is not
    // yet known there. Without a preview entry previewOffset is 0 and nothing is withdrawn.
    if (end < previewOffset)
        withdrawPreview(context_);
    return finished(end);
}
