#include "X3fFileCheck.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "PlainTiffSum.h"
#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffReader.h"
#include "TiffTag.h"

#include <algorithm>

namespace {

constexpr uint32_t kContainerMagic = 0x464F5662; // "FOVb"
constexpr uint32_t kDirectoryMark = 0x53454364; // "SECd", big-endian
constexpr uint64_t kFirstSection = 232;
constexpr uint64_t kEmbeddedJpeg = 260;
// The section directory is looked for at offsets 1 to this; a container without one gets
// the length after it.
constexpr uint64_t kLastDirectoryOffset = 0x12FFFFC;
constexpr uint64_t kLengthWithoutDirectory = 0x1300000;
// A directory of more entries is damaged (a camera writes about ten).
constexpr uint32_t kMostDirectoryEntries = 1000;
// A section's data start this far into it; a preview past the cap is not reported.
constexpr uint64_t kSectionHeader = 28;
constexpr uint64_t kPreviewCap = 0x1900000;

constexpr uint32_t kFirstDirectoryLowest = 8;
constexpr uint32_t kFirstDirectoryHighest = 0x9600000;
constexpr uint32_t kMakeOffsetCap = 0x6400000;
constexpr uint16_t kMostEntries = 100;
// The length computation's own bounds on IFD0.
constexpr uint32_t kSizedFirstDirectoryHighest = 0x1900000;
constexpr uint16_t kSizedFewestEntries = 5;

} // namespace

X3fFileCheck::X3fFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context)
{
}

bool X3fFileCheck::isFile(FileHeader header, uint64_t sector)
{
    if (ByteView(header).be32(0) != kContainerMagic)
        return isSigmaTiff(header, sector);
    ReadWindow window(readDiskFromX3fFileCheck, mountPath, context_, sector);
    auto mark = window.be24(kFirstSection);
    return mark && *mark == 0x534543; // "SEC"
}

// A TIFF whose Make begins "SIGMA" and that has no DNG tag. It sets the byte order for the
// length and no found flag of the TIFF family.
bool X3fFileCheck::isSigmaTiff(FileHeader header, uint64_t sector)
{
    auto littleEndian = context_.takeByteOrder(header);
    if (!littleEndian)
        return false;
    if (ByteView(header).matches(6, "HEAPCCDR"))
        return false;
    uint32_t first = TiffReader::firstDirectory(header, *littleEndian);
    if (first < kFirstDirectoryLowest || first > kFirstDirectoryHighest)
        return false;
    ReadWindow window(readDiskFromX3fFileCheck, mountPath, context_, sector);
    TiffReader tiff(window, *littleEndian);
    auto count = tiff.entryCount(first);
    if (!count || *count < 2 || *count > kMostEntries)
        return false;
    bool sigma = false;
    for (uint32_t i = 0; i < *count; ++i) {
        if (bCancelScanning)
            return false;
        auto e = tiff.entry(first, i);
        if (!e)
            return false;
        if (e->tag == TiffTag::Make) {
            if (e->value > kMakeOffsetCap)
                return false;
            auto make = tiff.bytes(e->value, 5);
            if (!make)
                return false;
            if (*make == "SIGMA")
                sigma = true;
        } else if (e->tag == TiffTag::DNGVersion || e->tag == TiffTag::DNGBackwardVersion) {
            sigma = false;
        }
    }
    return sigma;
}

uint64_t X3fFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    ReadWindow window(readDiskFromX3fFileCheck, mountPath, context_, sector);
    auto order = window.be16(0);
    if (!order)
        return 0;
    if (*order == 0x4949 || *order == 0x4D4D)
        return tiffLength(window, header);
    return containerLength(window, sector);
}

// Docs: docs/formats/x3f.md, "Container length".
uint64_t X3fFileCheck::containerLength(ReadWindow& window, uint64_t sector)
{
    extensionOfFile_ = ".x3f";
    auto section = window.be32(kFirstSection);
    auto jpeg = window.be32(kEmbeddedJpeg);
    if (!section || !jpeg)
        return 0;
    uint8_t marker = *jpeg & 0xFF;
    if (*section == 0x53454369 /* "SECi" */ && *jpeg >> 8 == 0xFFD8FF
        && (marker == 0xDB || marker == 0xE0 || marker == 0xE1))
        context_.bRawJpgFileFound = true;

    // The first "SECd" at offset 1 or later; the stop request is looked at once a window.
    std::optional<uint64_t> directory;
    for (uint64_t from = 1; from <= kLastDirectoryOffset && !directory;) {
        if (bCancelScanning)
            return 0;
        uint64_t to = std::min(kLastDirectoryOffset + 1, (from / ReadWindow::kBytes + 1) * ReadWindow::kBytes);
        while (from < to) {
            auto hit = window.find('S', from, to);
            if (!hit)
                return 0;
            if (*hit == to)
                break;
            auto mark = window.be32(*hit);
            if (!mark)
                return 0;
            if (*mark == kDirectoryMark) {
                directory = *hit;
                break;
            }
            from = *hit + 1;
        }
        from = to;
    }
    if (!directory)
        return kLengthWithoutDirectory;

    auto entries = window.le32(*directory + 8);
    if (!entries || *entries > kMostDirectoryEntries)
        return 0;
    uint64_t length = *directory + 12 * uint64_t(*entries) + 16;
    if (context_.bRawJpgFileFound) {
        auto firstOffset = window.le32(*directory + 12);
        auto firstLength = window.le32(*directory + 16);
        if (!firstOffset || !firstLength)
            return 0;
        uint64_t preview = uint64_t(*firstOffset) + kSectionHeader;
        if (preview <= kPreviewCap) {
            context_.u64RawJpgFileSize = *firstLength;
            context_.placeRawJpg(sector, preview);
        } else {
            context_.bRawJpgFileFound = false;
        }
    }
    return length;
}

// The plain-TIFF sum with Sigma's bounds. Docs: docs/formats/x3f.md, "TIFF length".
uint64_t X3fFileCheck::tiffLength(ReadWindow& window, FileHeader header)
{
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    extensionOfFile_ = ".tif";
    TiffReader tiff(window, context_.bLittleEndianFile);
    uint32_t first = TiffReader::firstDirectory(header, context_.bLittleEndianFile);
    if (first > kSizedFirstDirectoryHighest)
        return 0;
    auto count = tiff.entryCount(first);
    if (!count || *count < kSizedFewestEntries || *count > kMostEntries)
        return 0;
    return PlainTiffSum::sum(tiff, first, PlainTiffSum::Rules::sigma());
}
