#include "OrfFileCheck.h"

#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffReader.h"
#include "TiffTag.h"

namespace {

constexpr uint64_t kLengthCap = 0xC800000;
constexpr uint32_t kArrayCap = 0x9600000;
constexpr uint32_t kMakerNoteCap = 0x9600000;
constexpr uint64_t kLeastLength = 100;
constexpr uint64_t kSlack = 512;
// An "RS" header's raw data lie this much further on.
constexpr uint64_t kRsExtra = 5500;
// The preview of a file with an "OLYMPUS" maker note starts here; the end of image is
// looked for in this many windows from there, and the size counts from its start this
// much over the marker's distance.
constexpr uint64_t kPreviewStart = 24576;
constexpr uint64_t kScanWindows = 32;
constexpr uint64_t kPreviewOver = 0x10032;
// The largest preview an "OLYMP" maker note may report.
constexpr uint64_t kMostNotedPreview = 0x200000;

bool inRange(uint64_t length)
{
    return length >= kLeastLength && length <= kLengthCap;
}

} // namespace

OrfFileCheck::OrfFileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::orf(), readDiskFromOrfFileCheck, mountPath, context)
{
}

bool OrfFileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

uint64_t OrfFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    uint64_t length = header[2] == 'R' && header[3] == 'S' ? kRsExtra : 0;
    ReadWindow window(readDiskFromOrfFileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);
    auto ifd0 = tiff.sizedFirstDirectory(header);
    if (!ifd0)
        return 0;
    uint32_t first = ifd0->offset;
    uint16_t count = ifd0->count;
    uint64_t lastStrip = 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto e = tiff.entry(first, i);
        if (!e)
            return 0;
        if (e->tag == TiffTag::StripOffsets || e->tag == TiffTag::StripByteCounts) {
            auto value = tiff.lastValue(*e, 2, 65535, kArrayCap);
            if (!value)
                return 0;
            if (e->tag == TiffTag::StripOffsets)
                lastStrip = *value;
            else
                length += lastStrip + *value;
        } else if (e->tag == TiffTag::ExifIFD && !exifDirectory(tiff, sector, e->value)) {
            return 0;
        }
    }
    if (length >= first)
        return inRange(length) ? length + kSlack : 0;
    uint64_t withDirectory = length + 12 * uint64_t(count) + 6;
    return inRange(withDirectory) ? withDirectory + kSlack : 0;
}

// The Exif IFD's count has no bound: only the entries in the window read at it are walked.
bool OrfFileCheck::exifDirectory(TiffReader& tiff, uint64_t sector, uint32_t exif)
{
    auto count = tiff.entryCount(exif);
    if (!count)
        return false;
    uint32_t inside = tiff.entriesInside(exif, uint64_t(exif) + 2, *count);
    for (uint32_t i = 0; i < inside && !context_.bRawJpgFileFound; ++i) {
        auto e = tiff.entry(exif, i);
        if (!e)
            return false;
        if (e->tag != TiffTag::MakerNote)
            continue;
        if (e->value > kMakerNoteCap)
            return false;
        auto mark = tiff.bytes(e->value, 7);
        if (!mark)
            return false;
        std::string text = mark->substr(0, mark->find('\0'));
        if (text == "OLYMPUS" && !previewScan(tiff, sector))
            return false;
        if (text == "OLYMP" && !makerNoteDirectory(tiff, sector, e->value))
            return false;
    }
    return true;
}

// The directory of an "OLYMP" maker note (count at + 8) and the settings directory it
// names (count at + 12), walked as far as each lies in the window read at it; the preview
// length ends the walk.
bool OrfFileCheck::makerNoteDirectory(TiffReader& tiff, uint64_t sector, uint32_t note)
{
    uint64_t directory = uint64_t(note) + 8;
    auto count = tiff.entryCount(directory);
    if (!count)
        return false;
    uint32_t inside = tiff.entriesInside(note, directory + 2, *count);
    for (uint32_t i = 0; i < inside; ++i) {
        auto e = tiff.entry(directory, i);
        if (!e)
            return false;
        if (e->tag != TiffTag::OlympusSettings)
            continue;
        uint64_t settings = uint64_t(e->value) + 12;
        auto settingsCount = tiff.entryCount(settings);
        if (!settingsCount)
            return false;
        uint32_t settingsInside = tiff.entriesInside(e->value, settings + 2, *settingsCount);
        for (uint32_t k = 0; k < settingsInside; ++k) {
            auto s = tiff.entry(settings, k);
            if (!s)
                return false;
            if (s->tag == TiffTag::OlympusPreviewStart) {
                context_.placeRawJpg(sector, s->value);
            } else if (s->tag == TiffTag::OlympusPreviewLength) {
                context_.u64RawJpgFileSize = s->value;
                context_.bRawJpgFileFound = s->value <= kMostNotedPreview;
                return true;
            }
        }
    }
    return true;
}

// The first end-of-image marker from the preview's start on gives its size.
bool OrfFileCheck::previewScan(TiffReader& tiff, uint64_t sector)
{
    ReadWindow& window = tiff.window();
    uint64_t end = kPreviewStart + kScanWindows * ReadWindow::kBytes;
    for (uint64_t from = kPreviewStart;;) {
        auto hit = window.find(0xFF, from, end);
        if (!hit)
            return false;
        if (*hit == end)
            return true;
        auto after = window.u8(*hit + 1);
        if (!after)
            return false;
        if (*after == 0xD9) {
            context_.placeRawJpg(sector, kPreviewStart);
            context_.u64RawJpgFileSize = *hit - kPreviewStart + kPreviewOver;
            context_.bRawJpgFileFound = true;
            return true;
        }
        from = *hit + 1;
    }
}
