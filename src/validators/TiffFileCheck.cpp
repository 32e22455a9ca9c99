/*
 * Sizes a TIFF by adding up the data its directories point to, since the format stores no total
 * length. The shared analysis does the header test, and the flags in ScanContext then choose the
 * way: a plain sum, or the camera sum for a candidate marked as raw TIFF. For a Canon one the size
 * of a JPEG preview, reached through the Exif directory and the maker note, is added to the base
 * first. Each step opens its own window over the same device reader, and a failed directory read
 * gives up with 0.
 */
#include "TiffFileCheck.h"

#include "CancelScanning.h"
#include "JpegWalk.h"
#include "PlainTiffSum.h"
#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffChain.h"
#include "TiffDirectoryCount.h"
#include "TiffTag.h"

#include <algorithm>

namespace {

constexpr uint64_t kSumCap = 0xC800000;
constexpr uint64_t kSlack = 512;
constexpr int kMostDirectories = 25;
constexpr uint16_t kMostEntries = 100;
constexpr uint16_t kFewestEntries = 5;

// These tags get their own treatment in the last directory, where they give the end of the image
// data instead of just a data size.
bool isStripOrTileTag(uint16_t tag)
{
    return tag == TiffTag::StripOffsets || tag == TiffTag::StripByteCounts || tag == TiffTag::TileOffsets
        || tag == TiffTag::TileByteCounts;
}

} // namespace

TiffFileCheck::TiffFileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::tiff(), readDiskFromTiffFileCheck, mountPath, context)
{
}

bool TiffFileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

uint64_t TiffFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    ReadWindow window(readDiskFromTiffFileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);
    uint32_t first = TiffReader::firstDirectory(header, context_.bLittleEndianFile);
    auto count = tiff.entryCount(first);
    // Both ways of summing get a first directory of 5 to 100 entries.
    if (!count || *count < kFewestEntries || *count > kMostEntries)
        return 0;
    if (!context_.bRawTiffFileFound)
        return PlainTiffSum::sum(tiff, first, PlainTiffSum::Rules::tiff());
    uint64_t base = kSlack;
    // Adds 0 when no preview is found, so the sum then goes on with the slack alone.
    if (context_.bCanonRawTiff)
        base += canonTiffJpgFileSize(header, sector);
    return cameraTiffSum(tiff, first, base);
}

// Docs: docs/formats/tiff.md, "Camera-TIFF sum". The total only grows, so one past the cap
// gives 0 as soon as it gets there.
uint64_t TiffFileCheck::cameraTiffSum(TiffReader& tiff, uint32_t firstDirectory, uint64_t base)
{
    // The cap is applied to the total without base, so slack and preview size do not count towards
    // it.
    auto finished = [base](uint64_t total) { return total > kSumCap ? 0 : base + total; };
    // The 8 bytes of the TIFF header.
    uint64_t total = 8;
    if (bCancelScanning)
        return base + total;
    uint64_t directory = firstDirectory;
    TiffChain chain;
    // Entered up front, so that a next offset pointing back to the first directory is recognised.
    chain.enter(directory);
    for (int index = 0;; ++index) {
        // Indexes 0 to 24 are summed; a 26th directory gives 0.
        if (index >= kMostDirectories)
            return 0;
        auto count = tiff.entryCount(directory);
        if (!count || *count < kFewestEntries || *count > kMostEntries)
            return 0;
        // The entry tables are counted only when the first directory starts at 513 or later: 20
        // entries then add 240 bytes.
        if (firstDirectory >= 513)
            total += 12 * uint64_t(*count);
        auto next = tiff.nextDirectory(directory, *count);
        if (!next)
            return 0;
        // A directory whose next offset is 0 or was entered before is handled as the last one
        // below, so a looping chain still gets a length.
        if (*next != 0 && chain.enter(*next)) {
            for (uint32_t i = 0; i < *count; ++i) {
                auto e = tiff.entry(directory, i);
                if (!e)
                    return 0;
                // A value greater than the directory's own offset is taken as pointing to data
                // stored after it. Smaller ones are taken as values in place and add nothing.
                if (e->value > directory)
                    total += uint64_t(e->count) * PlainTiffSum::sumSize(e->type, 0);
            }
            if (total > kSumCap)
                return 0;
            // A stop request keeps the sum reached so far instead of giving 0.
            if (bCancelScanning)
                return finished(total);
            directory = *next;
            continue;
        }

        // The last directory: its strips or tiles give the end of the image data.
        uint64_t lastOffset = 0;
        for (uint32_t i = 0; i < *count; ++i) {
            auto e = tiff.entry(directory, i);
            if (!e)
                return 0;
            if (isStripOrTileTag(e->tag)) {
                uint64_t value = e->value;
                // With two or more elements the value field is taken as the offset of an array,
                // otherwise as the value itself.
                if (e->count >= 2) {
                    // The type number doubles as the element size for LONG, which is type 4 and 4
                    // bytes long; SHORT is type 3 and needs its own case.
                    uint32_t element = e->type == TiffReader::kShort ? 2 : e->type;
                    total += uint64_t(e->count) * element;
                    if (total > kSumCap)
                        return 0;
                    // Only the last element is needed, as it describes the last strip or tile. For
                    // 10 LONGs at 1000 it is read at 1036.
                    auto last = tiff.value(e->value + uint64_t(e->count - 1) * element, std::min(element, 4u));
                    if (!last)
                        return 0;
                    value = *last;
                }
                // Offsets have lower tags than their byte counts, so the offset is known when the
                // count arrives. A last offset of 5000 and a count of 2000 add 7000.
                if (e->tag == TiffTag::StripOffsets || e->tag == TiffTag::TileOffsets)
                    lastOffset = value;
                else
                    total += lastOffset + value;
            } else if (e->value > directory) {
                total += uint64_t(e->count) * PlainTiffSum::sumSize(e->type, 8);
            }
            if (total > kSumCap)
                return 0;
        }
        return finished(total);
    }
}

// Looks through the first directory for the Exif directory and hands its offset to the overload
// below. 0 means that no preview size was found.
uint64_t TiffFileCheck::canonTiffJpgFileSize(FileHeader header, uint64_t sector)
{
    ReadWindow window(readDiskFromTiffFileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);
    uint32_t first = TiffReader::firstDirectory(header, context_.bLittleEndianFile);
    auto count = tiff.entryCount(first);
    if (!count)
        return 0;
    for (uint32_t i = 0; i < *count; ++i) {
        auto e = tiff.entry(first, i);
        if (!e)
            return 0;
        if (e->tag == TiffTag::ExifIFD)
            return canonTiffJpgFileSize(e->value, sector);
    }
    return 0;
}

uint64_t TiffFileCheck::canonTiffJpgFileSize(uint32_t exifDirectory, uint64_t sector)
{
    uint32_t bytesPerSector = context_.u32BytesInSectorForScanClasses;
    // Checked before bytesPerSector is used as a divisor further down.
    if (!ScanContext::validSectorSize(bytesPerSector))
        return 0;
    ReadWindow window(readDiskFromTiffFileCheck, mountPath, context_, sector);
    auto first = window.u8(0);
    auto second = window.u8(1);
    if (!first || !second)
        return 0;
    // The header is not passed to this overload, so the byte order is read again from the file's
    // first two bytes.
    TiffReader tiff(window, *first == 'I' && *second == 'I');
    auto count = tiff.entryCount(exifDirectory);
    if (!count || *count < 1 || *count > kMostEntries)
        return 0;
    for (uint32_t i = 0; i < *count; ++i) {
        auto e = tiff.entry(exifDirectory, i);
        if (!e)
            return 0;
        if (e->tag != TiffTag::MakerNote)
            continue;
        // The offset in the value field is followed only for an entry of type UNDEFINED, the type
        // Exif gives a maker note.
        if (e->type != TiffReader::kUndefined)
            return 0;
        // The maker note is read as a directory of its own: a count, then 12-byte entries.
        uint64_t note = e->value;
        auto noteCount = tiff.entryCount(note);
        if (!noteCount)
            return 0;
        // Only the entries that lie in the window read at the maker note are searched.
        uint32_t inside = tiff.entriesInside(note, note + 2, *noteCount);
        for (uint32_t k = 0; k < inside; ++k) {
            auto noteEntry = tiff.entry(note, k);
            if (!noteEntry)
                return 0;
            if (noteEntry->tag != TiffTag::CanonPreviewOffset)
                continue;
            // Rearranged as a division so that the test itself cannot overflow; past it, the
            // product and sum below fit in 64 bits.
            if (sector > (UINT64_MAX - noteEntry->value) / bytesPerSector)
                return 0;
            // The preview offset counts from the start of the file, so it becomes a byte position
            // on the device: sector 100 of 512 bytes and offset 3000 give 54200.
            return jpgFileSizeCalculation(sector * bytesPerSector + noteEntry->value);
        }
        return 0;
    }
    return 0;
}

uint64_t TiffFileCheck::jpgFileSizeCalculation(uint64_t position)
{
    uint32_t bytesPerSector = context_.u32BytesInSectorForScanClasses;
    if (!ScanContext::validSectorSize(bytesPerSector))
        return 0;
    // The position is split into a sector and a rest, as the preview need not start on a sector
    // boundary: 54200 becomes sector 105 and 440 bytes.
    ReadWindow window(readDiskFromTiffFileCheck, mountPath, context_, position / bytesPerSector,
        ReadWindow::Placement::Sliding, position % bytesPerSector);
    return JpegWalk::length(window, JpegWalk::Rules::tiffPreview());
}

int TiffFileCheck::pentaxRawTiffFile(FileHeader header, uint64_t sector)
{
    ReadWindow window(readDiskFromTiffFileCheck, mountPath, context_, sector);
    // nullopt means that no directory is refused for its number of entries.
    return TiffDirectoryCount::pentaxRawTiffFile(window, header, std::nullopt);
}
