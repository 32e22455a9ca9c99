/*
 * Sizes a TIFF-based raw file from the strip tags of its first directory, and measures the
 * embedded JPEG on the way. The preview's place and size go into the context and do not affect the
 * returned length. The context must already hold the byte order, since without either flag the
 * result is 0.
 */
#include "PanasonicLength.h"

#include "JpegWalk.h"
#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffReader.h"
#include "TiffTag.h"

namespace {

constexpr uint64_t kLengthCap = 0xC800000;
constexpr uint32_t kArrayCap = 0x9600000;
constexpr uint64_t kLeastLength = 100;
constexpr uint64_t kSlack = 512;
// A preview further into the file than this is not measured.
constexpr uint64_t kPreviewCap = 0x6400000;

// The range is tested before the slack is added: 99 gives 0, while 100 gives 612.
uint64_t withSlack(uint64_t length)
{
    return length >= kLeastLength && length <= kLengthCap ? length + kSlack : 0;
}

} // namespace

uint64_t PanasonicLength::fileSize(const ReadVolume& reader, const std::string& path, ScanContext& context,
    FileHeader header, uint64_t sector)
{
    if (!context.bLittleEndianFile && !context.bBigEndianFile)
        return 0;
    ReadWindow window(reader, path, context, sector);
    TiffReader tiff(window, context.bLittleEndianFile);
    auto ifd0 = tiff.sizedFirstDirectory(header);
    if (!ifd0)
        return 0;
    uint32_t first = ifd0->offset;
    uint16_t count = ifd0->count;
    uint64_t length = 0;
    uint64_t lastStrip = 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto e = tiff.entry(first, i);
        if (!e)
            return 0;
        if (e->tag == TiffTag::PanasonicPreview) {
            // The position is reported whether or not a JPEG is found there.
            context.placeRawJpg(sector, e->value);
            if (e->value < kPreviewCap) {
                // Reads the sector and byte offset that placeRawJpg has just stored, so that call
                // must come first. A size of 0 leaves the found flag as it was and does not reject
                // the file.
                context.u64RawJpgFileSize = jpegSize(reader, path, context, context.u64RawJpgFileSectorNumber,
                    context.uExtraBytesOfJpgFileOffset);
                if (context.u64RawJpgFileSize != 0)
                    context.bRawJpgFileFound = true;
            }
        } else if (e->tag == TiffTag::StripOffsets || e->tag == TiffTag::StripByteCounts) {
            auto value = tiff.lastValue(*e, 2, 65535, kArrayCap);
            if (!value)
                return 0;
            // Relies on StripOffsets coming before StripByteCounts, as TIFF's ascending tag order
            // has it.
            if (e->tag == TiffTag::StripOffsets)
                lastStrip = *value;
            else
                length = *value + lastStrip;
        }
    }
    if (length > first)
        return withSlack(length);
    // Without a strip end past the directory, the directory's own end counts: a 2-byte count, 12
    // bytes an entry and a 4-byte link. At offset 8 with 20 entries that is 254.
    return withSlack(first + 12 * uint64_t(count) + 6);
}

uint64_t PanasonicLength::jpegSize(const ReadVolume& reader, const std::string& path, ScanContext& context,
    uint64_t sector, uint32_t offset)
{
    ReadWindow window(reader, path, context, sector, ReadWindow::Placement::Sliding, offset);
    return JpegWalk::length(window, JpegWalk::Rules::rawPreview());
}
