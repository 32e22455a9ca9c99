/*
 * Recognises MPEG audio by an ID3 tag or a sound first frame header and sizes it by adding up
 * frame lengths. isFile notes whether there is a tag, and fileSizeCalculation picks the walk by
 * that note, so isFile has to run first on the same candidate. Both walks step over a limited
 * number of stray bytes and end at a faulty header. Their results pass through skipWhenAtLeast,
 * which also raises the skip request in the shared context.
 */
#include "Mp3FileCheck.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "ReadWindow.h"
#include "ScanContext.h"

#include <algorithm>

namespace {

// Files of this length or more are jumped over by the carving loop.
constexpr uint64_t kSkippable = 10241;
constexpr uint64_t kUntaggedLast = 0x9FFFFF;
constexpr uint32_t kMostUntaggedStrays = 6;
// Tested with > where the untagged limit is tested with ==: the 51st stray ends a tagged walk, the
// seventh in a row an untagged one.
constexpr uint32_t kMostTaggedStrays = 49;
constexpr uint64_t kLargestTag = 0xA00000;
constexpr uint64_t kFirstFrameSearch = 2047;
constexpr uint64_t kTaggedLast = 0x7FFFFFF8;

enum class Fault { None, VersionOrLayer, Bitrate, SampleRate };

// The four header bytes as one big-endian number, first byte on top. FF FB 90 00 reads as version
// 3 (MPEG-1), layer 1 (Layer III), bitrate index 9, sample rate index 0 and no padding.
struct FrameHeader {
    uint32_t bits;

    uint32_t version() const { return Mp3FileCheck::bitCheck(bits, 20, 2); }
    uint32_t layer() const { return Mp3FileCheck::bitCheck(bits, 18, 2); }
    uint32_t bitrateIndex() const { return Mp3FileCheck::bitCheck(bits, 15, 4); }
    uint32_t sampleRateIndex() const { return Mp3FileCheck::bitCheck(bits, 11, 2); }
    uint32_t padding() const { return Mp3FileCheck::bitCheck(bits, 9, 1); }
    bool isMpeg1() const { return version() == 3; }

    // Guards frameLength: version 1 has only zero rates to divide by, bitrate index 15 and sample
    // rate index 3 lie outside the tables, and bitrate index 0 would give a frame of 0 or 1 bytes.
    Fault fault() const
    {
        if (version() == 1 || layer() == 0)
            return Fault::VersionOrLayer;
        if (bitrateIndex() == 0 || bitrateIndex() == 15)
            return Fault::Bitrate;
        if (sampleRateIndex() == 3)
            return Fault::SampleRate;
        return Fault::None;
    }

    // For a header without fault. The accepted second bytes give MPEG-1 Layer II and III and
    // MPEG-2 and 2.5 Layer III only; the other layers take the nearest table.
    uint64_t frameLength() const
    {
        static constexpr uint32_t kMpeg1Layer3[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
        static constexpr uint32_t kMpeg1Layer2[] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
        static constexpr uint32_t kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
        static constexpr uint32_t kRates[][3]
            = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
        const uint32_t* table = !isMpeg1() ? kMpeg2 : layer() == 1 ? kMpeg1Layer3 : kMpeg1Layer2;
        uint64_t bitrate = uint64_t(table[bitrateIndex()]) * 1000;
        uint64_t rate = kRates[version()][sampleRateIndex()];
        // FF FB 90 00 gives 144 * 128000 / 44100 = 417 bytes, rounded down. The factor is halved
        // for MPEG-2 and 2.5, whose Layer III frames hold half as many samples.
        return (isMpeg1() ? 144 : 72) * bitrate / rate + padding();
    }
};

// The two bytes that start a frame: 0xFF and one of the second bytes the walk accepts.
bool startsFrame(uint16_t pair, bool withLayer2)
{
    if (pair >> 8 != 0xFF)
        return false;
    switch (pair & 0xFF) {
    case 0xE3:
    case 0xF3:
    case 0xFA:
    case 0xFB:
        return true;
    case 0xFD:
        return withLayer2;
    default:
        return false;
    }
}

} // namespace

Mp3FileCheck::Mp3FileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

uint32_t Mp3FileCheck::bitCheck(uint32_t value, int startBit, int numberOfBits)
{
    // Past this test the shift below lies between 0 and 31; a negative startBit fails it too.
    if (numberOfBits <= 0 || startBit > 31 || numberOfBits > startBit + 1)
        return 0;
    uint32_t shifted = value >> (startBit - numberOfBits + 1);
    // Shifting a 32-bit one by 32 is undefined, so a full-width request skips the mask.
    return numberOfBits == 32 ? shifted : shifted & ((uint32_t(1) << numberOfBits) - 1);
}

uint32_t Mp3FileCheck::synchsafe(uint32_t value)
{
    // The top bit of each byte is dropped: 00 00 02 01 gives 2 * 128 + 1 = 257.
    return (value >> 24 & 0x7F) << 21 | (value >> 16 & 0x7F) << 14 | (value >> 8 & 0x7F) << 7 | (value & 0x7F);
}

bool Mp3FileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    bId3File = bytes.matches(0, "ID3");
    // A tag is accepted without a look at the frames; taggedLength gives 0 if none follows it
    // closely enough.
    if (bId3File)
        return true;
    return startsFrame(bytes.be16(0), true) && FrameHeader{bytes.be32(0)}.fault() == Fault::None;
}

// Docs: docs/formats/audio-video.md.
uint64_t Mp3FileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    // Cleared first, so a request raised for an earlier candidate doesn't carry over to this one.
    context_.bSkipFileSize = false;
    ReadWindow window(readDiskFromMp3FileCheck, mountPath, context_, sector);
    if (!window.load(0))
        return 0;
    return bId3File ? taggedLength(window) : untaggedLength(window);
}

uint64_t Mp3FileCheck::skipWhenAtLeast(uint64_t n, uint64_t least)
{
    if (n < least)
        return 0;
    context_.bSkipFileSize = true;
    return n;
}

// Frames from offset 0; up to six stray bytes in a row are stepped over.
uint64_t Mp3FileCheck::untaggedLength(ReadWindow& window)
{
    uint64_t total = 0;
    uint32_t strays = 0;
    while (!bCancelScanning && total <= kUntaggedLast) {
        auto pair = window.be16(total);
        // A failed read still gives a length: 512 when total is below 10241, else total + 512.
        if (!pair)
            break;
        if (startsFrame(*pair, true)) {
            auto header = window.be32(total);
            if (!header)
                break;
            FrameHeader frame{*header};
            if (frame.fault() != Fault::None)
                return skipWhenAtLeast(total, kSkippable);
            total += frame.frameLength();
            // Only strays in a row count here; the tagged walk never resets its count.
            strays = 0;
        } else {
            // The six strays already stepped over stay in total, and a full sector is added to it.
            if (strays == kMostUntaggedStrays)
                return skipWhenAtLeast(total, kSkippable) ? total + context_.u32BytesInSectorForScanClasses : 0;
            ++strays;
            ++total;
        }
    }
    // The cap, a stop request or a failed read.
    return skipWhenAtLeast(total, kSkippable) ? total + 512 : 512;
}

// The tag's size, then frames of the first frame's kind; fifty stray bytes in all are
// stepped over.
uint64_t Mp3FileCheck::taggedLength(ReadWindow& window)
{
    auto size = window.be32(6);
    if (!size)
        return 0;
    uint64_t tagSize = synchsafe(*size);
    if (tagSize > kLargestTag)
        return 0;
    if (bCancelScanning)
        return skipWhenAtLeast(tagSize, kSkippable);

    // The tag's size leaves out its 10-byte header, so the search starts 10 bytes early.
    uint64_t total = tagSize;
    auto pair = window.be16(total);
    if (!pair)
        return 0;
    if (!startsFrame(*pair, false)) {
        // A tag size of 1000 searches offsets 1001 to 3047; the first frame is normally at 1010.
        uint64_t last = tagSize + kFirstFrameSearch;
        for (uint64_t at = tagSize + 1;;) {
            auto hit = window.find(0xFF, at, last + 1);
            // The assignment matters after the loop too: pair then holds the found frame's bytes,
            // from which firstKind is taken.
            if (!hit || *hit > last || !(pair = window.be16(*hit)))
                return 0;
            if (startsFrame(*pair, true)) {
                total = *hit;
                break;
            }
            at = *hit + 1;
        }
    }
    uint8_t firstKind = *pair & 0xFF;

    uint32_t strays = 0;
    while (true) {
        if (!(pair = window.be16(total)))
            break;
        if (startsFrame(*pair, false)) {
            // A frame with another second byte counts as the start of other data, so the file ends
            // before it.
            if ((*pair & 0xFF) != firstKind)
                return skipWhenAtLeast(total, kSkippable);
            auto header = window.be32(total);
            if (!header)
                break;
            FrameHeader frame{*header};
            switch (frame.fault()) {
            case Fault::VersionOrLayer:
                return skipWhenAtLeast(total, kSkippable);
            // Past 15 MiB the length drops to 8 MiB, and 4097 bytes are enough here. A total of 12
            // MiB stays as it is, while the sample rate case below cuts it to 8 MiB.
            case Fault::Bitrate:
                return skipWhenAtLeast(total > 0xF00000 ? 0x800000 : total, 4097);
            case Fault::SampleRate:
                return skipWhenAtLeast(std::min<uint64_t>(total, 0x800000), kSkippable);
            case Fault::None:
                total += frame.frameLength();
                break;
            }
        } else {
            if (strays > kMostTaggedStrays)
                return skipWhenAtLeast(total, kSkippable);
            ++strays;
            ++total;
        }
        // A total of exactly kTaggedLast is still returned; a last frame that runs past it gives
        // 0.
        if (bCancelScanning || total >= kTaggedLast)
            break;
    }
    // A stop request, the cap or a failed read.
    return skipWhenAtLeast(total > kTaggedLast ? 0 : total, kSkippable);
}
