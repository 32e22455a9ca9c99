/*
 * Measures the MPEG stream that begins at a given block, working in byte offsets from that block.
 * The first four bytes choose the path: a pack header leads to a walk in equal strides, a sequence
 * header to a byte scan that follows start codes, and 192-byte packets are counted by a separate
 * entry. The pack walk leaves marks in the shared CatalogueValidation, and checkMPGFileAtBlock
 * consults them before it reads anything, so one stream is not measured again from its later
 * packs.
 */
#include "MpegValidators.h"

#include "CatalogueValidation.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kPackHeader = 0x000001BA;
constexpr uint32_t kProgramEnd = 0x000001B9;
constexpr uint32_t kSequenceHeader = 0x000001B3;
constexpr uint32_t kSequenceEnd = 0x000001B7;
constexpr uint8_t kSyncByte = 0x47;
constexpr uint32_t kWindowSectors = CatalogueValidation::kSearchWindowSectors;
// The next pack header is looked for below this many sectors.
constexpr uint64_t kPackSearchSectors = 63;
// Zeros after the sequence end that end a video stream.
constexpr size_t kEndPadding = 100;
// A video stream measured no longer than this is taken for no stream.
constexpr uint64_t kShortestVideo = 10241;

// The codes that show the video is still going on. Slice codes 01 to AF do not count, and neither
// does the sequence end B7, which the scan handles itself.
bool isVideoStartCode(uint32_t c)
{
    if ((c >> 8) != 1)
        return false;
    uint8_t x = c & 0xFF;
    return x == 0x00 || (x >= 0xB0 && x <= 0xB6) || x == 0xB8;
}

// The pack walk from the second pack: L as the walk ends; none without a second pack.
std::optional<uint64_t> programStream(CatalogueValidation& v, BlockAreaReader& r, uint64_t atBlock)
{
    uint32_t s = r.bytesPerSector();
    auto first = r.window(0);
    if (!first)
        return std::nullopt;
    std::span<const uint8_t> bytes = *first;
    const uint8_t mark[4] = {0, 0, 1, 0xBA};
    size_t searched = static_cast<size_t>(std::min<uint64_t>(kPackSearchSectors * s, bytes.size()));
    // Three bytes more than the offsets searched, so that a mark starting at the last of them
    // still fits: with 512-byte sectors the last start is 32,255 and the range ends at 32,259.
    auto end = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), searched + 3));
    // Starting at 4 passes over the first pack's own header and makes the stride at least 4, so
    // the walk moves on and p - 4 cannot wrap.
    auto found = std::search(bytes.begin() + 4, end, mark, mark + 4);
    if (found == end)
        return std::nullopt;
    uint64_t pack = static_cast<uint64_t>(found - bytes.begin());

    uint64_t p = pack;
    while (!v.stopRequested()) {
        auto code = r.be32(p);
        if (!code || *code != kPackHeader)
            break;
        // Only a pack on a sector boundary can be hit later. With a stride of 2,048 and 512-byte
        // sectors each pack is recorded, at sectors 4, 8, 12 and so on from atBlock.
        if (p % s == 0)
            v.addMpgDone(v.area().firstSector + atBlock + p / s);
        p += pack;
        // The end code may be the last four bytes inside a pack; p then already stands behind it.
        auto before = r.be32(p - 4);
        if (!before)
            return r.cutToArea(p);
        if (*before == kProgramEnd)
            break;
    }
    // The end code may also stand where the next pack was expected, and its four bytes then belong
    // to the stream.
    auto code = r.be32(p);
    return code && *code == kProgramEnd ? p + 4 : p;
}

// The byte scan of a video elementary stream, each offset from 1 on once.
uint64_t videoStream(CatalogueValidation& v, BlockAreaReader& r, uint64_t atBlock)
{
    uint32_t s = r.bytesPerSector();
    auto b4 = r.u8(4);
    auto b5 = r.u8(5);
    auto b6 = r.u8(6);
    if (!b4 || !b5 || !b6)
        return 0;
    // Two 12-bit numbers packed in three bytes: 2D 01 E0 gives 720 by 480, and with 512-byte
    // sectors a first gap limit of 720 * 480 * 3 + 1,024 = 1,037,824.
    uint64_t width = uint64_t(*b4) << 4 | *b5 >> 4;
    uint64_t height = uint64_t(*b5 & 0x0F) << 8 | *b6;
    uint64_t gapLimit = width * height * 3 + 2 * uint64_t(s);
    uint64_t windowBytes = kPackSearchSectors * s;
    uint64_t gap = 0;
    uint64_t last = 0;
    bool ended = false;
    BlockAreaReader ahead = v.reader(atBlock, 2);
    // The test is on where the scan stopped, not on the length handed back.
    auto result = [](uint64_t at, uint64_t length) { return at <= kShortestVideo ? 0 : length; };

    // Kept across windows, so a start code split between two of them is still seen.
    uint32_t word = 0;
    for (uint64_t w = 0;; w += kWindowSectors) {
        if (v.stopRequested())
            return result(w * s, last);
        auto bytes = r.window(w);
        // Only a failed read keeps what was measured so far; another miss gives 0.
        if (!bytes)
            return r.miss() == BlockAreaReader::Miss::ReadFailed ? result(w * s, last) : 0;
        const uint8_t* data = bytes->data();
        const size_t n = bytes->size();
        for (size_t i = 0; i < n; ++i) {
            // Before the sequence end only a start code changes anything but the gap, and a
            // start code's third byte is 01: the offsets up to the next 01 just add to the gap.
            if (!ended && i > 0 && w * s + i >= 8) {
                const void* one = std::memchr(data + i - 1, 0x01, n - i);
                size_t lastQuiet = one ? static_cast<size_t>(static_cast<const uint8_t*>(one) - data) : n - 1;
                // Below four offsets the jump is not taken, which also keeps the three bytes
                // reloaded into word inside this window.
                if (lastQuiet >= i + 4) {
                    uint64_t quiet = lastQuiet - i;
                    // Gives the same p and length as the gap test further down would, had each
                    // offset been visited.
                    if (gap + quiet >= gapLimit)
                        return result(w * s + i + (gapLimit - gap) - 4, last + 4);
                    gap += quiet;
                    // The offset lastQuiet itself is not in quiet: the code below handles it and
                    // adds its one to the gap.
                    i = lastQuiet;
                    word = uint32_t(data[i - 3]) << 16 | uint32_t(data[i - 2]) << 8 | data[i - 1];
                }
            }
            word = word << 8 | data[i];
            uint64_t k = w * s + i;
            if (k < 4)
                continue;
            uint64_t p = k - 3;
            ++gap;
            if (isVideoStartCode(word)) {
                last = p + 4;
                // The limit never shrinks: with 512-byte sectors a start code at 40,000 adds
                // 40,000 - 32,256 = 7,744.
                gapLimit += p % windowBytes;
                gap = 0;
            }
            if (word == kSequenceEnd) {
                last = p + 4;
                // From here on zeros matter too, so the quick jump above stays off.
                ended = true;
            }
            // The padding is left out of the length: after a sequence end at 20,000 the length is
            // 20,004, and the first offset tried for padding is 20,016.
            if (ended && word == 0 && p % 16 == 0) {
                auto padding = ahead.bytes(p, kEndPadding);
                if (padding && std::all_of(padding->begin(), padding->end(), [](uint8_t b) { return b == 0; }))
                    return result(p, last);
            }
            if (gap >= gapLimit)
                return result(p, last + 4);
            // A header off a boundary is a repeat within the stream. With 512-byte sectors, one at
            // 10,240 still gives 0, and the first boundary that gives a length is 10,752.
            if (p % s == 0 && p >= 2 * uint64_t(s) && word == kSequenceHeader)
                return result(p + 1, last);
        }
    }
}

} // namespace

std::optional<CatalogueFind> MpegValidators::checkMPGFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig&)
{
    if (v.isMpgDone(v.area().firstSector + atBlock))
        return std::nullopt;
    BlockAreaReader r = v.reader(atBlock, kWindowSectors);
    auto code = r.be32(0);
    if (!code)
        return std::nullopt;
    uint64_t length = 0;
    if (*code == kPackHeader) {
        auto walked = programStream(v, r, atBlock);
        if (!walked)
            return std::nullopt;
        length = *walked;
    } else if (*code == kSequenceHeader) {
        length = videoStream(v, r, atBlock);
    }
    return CatalogueFind::of(length);
}

std::optional<CatalogueFind> MpegValidators::checkMTSFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, kWindowSectors);
    uint64_t p = 0;
    // The limit is tested before a packet is added, so the result can reach 5,000,000,064, the
    // next multiple of 192. A packet cut by the area's end is not counted.
    while (p < kLongestTransportStream && !v.stopRequested() && p + kTransportPacket <= r.bytesInArea()) {
        auto sync = r.u8(p + 4);
        if (!sync || *sync != kSyncByte)
            break;
        p += kTransportPacket;
    }
    return CatalogueFind::of(p);
}
