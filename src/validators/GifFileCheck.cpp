/*
 * Follows a GIF's block structure with one offset and the introducer byte found there, until the
 * trailer, an unknown byte, a long run of zeros or the size cap ends the walk. Image and extension
 * branches move the offset past their data and reload the byte, since the loop condition tests it
 * for the trailer. A failed read rejects the file, while a stop request ends the walk with the
 * offset reached.
 */
#include "GifFileCheck.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "ReadWindow.h"

namespace {

constexpr uint64_t kLastOffset = 0x4FFFFF;
constexpr uint64_t kLengthAtCap = 0x500000;
constexpr uint8_t kImageDescriptor = 0x2C;
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint32_t kZeroRunLimit = 2047;

uint64_t colourTableBytes(uint8_t packed)
{
    // Bit 7 says whether a table follows, and the low three bits give its size: 0x80 means 2
    // colours or 6 bytes, 0x87 means 256 colours or 768 bytes.
    return packed & 0x80 ? 3ull << ((packed & 7) + 1) : 0;
}

} // namespace

GifFileCheck::GifFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool GifFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    return bytes.matches(0, "GIF87a") || bytes.matches(0, "GIF89a");
}

// Docs: docs/formats/still-images.md. The extension rule steps over an extension's first
// data block and one sub-block only; what follows is taken as the next block introducer,
// where zeros count as padding.
uint64_t GifFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    ReadWindow window(readDiskFromGifFileCheck, mountPath, context_, sector, ReadWindow::Placement::Aligned);
    if (!window.load(0))
        return 0;
    auto screen = window.u8(10);
    if (!screen)
        return 0;
    // The signature takes 6 bytes and the logical screen descriptor 7, so the global colour table,
    // if present, starts at 13.
    uint64_t o = 13 + colourTableBytes(*screen);
    auto byte = window.u8(o);
    if (!byte)
        return 0;
    uint8_t b = *byte;
    uint32_t zeros = 0;
    while (b != kTrailer && !bCancelScanning) {
        if (o > kLastOffset)
            return kLengthAtCap;
        if (!(byte = window.u8(o)))
            return 0;
        b = *byte;
        if (b == kImageDescriptor) {
            auto packed = window.u8(o + 9);
            if (!packed)
                return 0;
            o += 10 + colourTableBytes(*packed);
            auto size = window.u8(o + 1);
            if (!size)
                return 0;
            uint8_t s = *size;
            // The offset stays one byte before the next sub-block's size. From 100, a size of 5 at
            // 101 moves it to 106; the 0 at 107 moves it to 107, and the step after the loop
            // reaches the next block at 108.
            while (s != 0 && !bCancelScanning) {
                if (!(size = window.u8(o + 1)))
                    return 0;
                s = *size;
                o += s + 1;
                if (o > kLastOffset)
                    return kLengthAtCap;
            }
            if (s == 0)
                ++o;
            if (!(byte = window.u8(o)))
                return 0;
            b = *byte;
            zeros = 0;
        } else if (b == kExtension) {
            auto size = window.u8(o + 2);
            if (!size)
                return 0;
            // This skips introducer, label, size byte and first block: a graphic control extension
            // at 800 with size 4 leads to its terminator at 807, which then counts as a zero.
            o += *size + 3;
            if (!(byte = window.u8(o)))
                return 0;
            b = *byte;
            zeros = 0;
            if (b != 0)
                o += b + 1;
        } else if (b == 0) {
            // The 2049th zero in a row ends the file, without the slack added below.
            if (zeros > kZeroRunLimit)
                return o + 1;
            ++zeros;
            ++o;
        } else {
            break;
        }
    }
    // The trailer belongs to the file; an unknown byte that ended the walk does not.
    uint64_t n = b == kTrailer ? o + 1 : o;
    return n < kFileHeaderBytes ? 0 : n + 512;
}
