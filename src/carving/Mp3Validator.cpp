/*
 * Finds and measures a run of MPEG audio frames. It starts behind an ID3 tag or a RIFF wrapper, or
 * at the hit itself, looks for the first frame header, takes its version, layer and protection bit
 * as the reference, demands two decodable frames in a row and then steps from frame to frame by
 * their computed lengths. Device sectors that begin with a frame or wrapper are recorded through
 * the validation object on the way, and a hit on a recorded sector is turned away at the start, so
 * the same music is not measured again from its middle.
 */
#include "Mp3Validator.h"

#include "CatalogueValidation.h"
#include "Mp3FileCheck.h"

#include <array>

namespace {

// Eleven set bits at the top; a header has them exactly when its value is at least this.
constexpr uint32_t kSync = 0xFFE00000;
constexpr uint32_t kRiff = 0x52494646;
constexpr uint32_t kData = 0x64617461;
constexpr uint16_t kMpegLayer3Tag = 0x55;
// Sectors searched for the first frame, from the one the tag or wrapper ends in.
constexpr uint64_t kFirstFrameSectors = 100;
constexpr uint32_t kFewestFrames = 10;
constexpr uint32_t kCheckSectors = 5;

struct Frame {
    uint32_t version = 0;
    uint32_t layer = 0;
    uint32_t protection = 0;
    uint64_t length = 0;

    bool sameKind(const Frame& other) const
    {
        return version == other.version && layer == other.layer && protection == other.protection;
    }
};

// The result is also the divisor of the sample rate: 1, 2 or 4, with 0 for the reserved bits.
uint32_t versionOf(uint32_t h)
{
    switch (Mp3Validator::mp3BitCheck(h, 20, 2)) {
    case 0:
        return 4;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

// The layer bits count down: 3 is layer 1 and 1 is layer 3; 0 is reserved.
uint32_t layerOf(uint32_t h)
{
    uint32_t bits = Mp3Validator::mp3BitCheck(h, 18, 2);
    return bits == 0 ? 0 : 4 - bits;
}

std::optional<Frame> decode(uint32_t h)
{
    if (h < kSync || Mp3Validator::mp3BitCheck(h, 15, 4) == 15 || Mp3Validator::mp3BitCheck(h, 11, 2) == 3)
        return std::nullopt;
    Frame f{versionOf(h), layerOf(h), Mp3Validator::mp3BitCheck(h, 16, 1), 0};
    if (f.version == 0 || f.layer == 0)
        return std::nullopt;
    uint64_t bitrate = Mp3Validator::getMP3BitRateIndexValueForVersion(f.version, f.layer, Mp3Validator::mp3BitCheck(h, 15, 4));
    uint64_t rate = Mp3Validator::getMP3SampleRateFreqForVersion(f.version, Mp3Validator::mp3BitCheck(h, 11, 2));
    // Bitrate index 0 reads as 0 from the tables, so a free-format frame has no computable length
    // here and is refused.
    if (bitrate == 0 || rate == 0)
        return std::nullopt;
    uint64_t padding = Mp3Validator::mp3BitCheck(h, 9, 1);
    // Bitrates are in kbit/s and the division drops the fraction before padding is added: version
    // 1, layer 3, 128 at 44100 Hz gives 417 bytes, or 418 padded. Layer 1 counts and pads in slots
    // of 4 bytes.
    if (f.layer == 1)
        f.length = (12000 * bitrate / rate + padding) * 4;
    else if (f.layer == 2 || f.version == 1)
        f.length = 144000 * bitrate / rate + padding;
    else
        f.length = 72000 * bitrate / rate + padding;
    if (f.length == 0)
        return std::nullopt;
    return f;
}

// The offset of the "data" chunk's contents, walking the RIFF chunks from offset `from` of
// the window that starts at byte `base`; none when a chunk would start past `bound`. A stop
// request leaves the walk with the position as it was.
std::optional<uint64_t> dataChunk(CatalogueValidation& v, BlockAreaReader& r, uint64_t base, uint64_t from,
    uint64_t bound, uint64_t position)
{
    for (uint64_t at = from;;) {
        if (v.stopRequested())
            return position;
        auto id = r.be32(base + at);
        auto size = r.le32(base + at + 4);
        if (!id || !size)
            return std::nullopt;
        if (*id == kData)
            return base + at + 8;
        at += 8 + uint64_t(*size);
        if (at > bound)
            return std::nullopt;
    }
}

// Expects the format chunk to come first: 12 bytes of RIFF header and 8 of chunk header put its
// tag at 20.
bool isMpegLayer3Wave(BlockAreaReader& r, uint64_t riff)
{
    auto format = r.bytes(riff + 20, 2);
    return format && ((*format)[0] | (*format)[1] << 8) == kMpegLayer3Tag;
}

bool startsFrameOrRiff(uint32_t four, bool syncAtLeast)
{
    return four == kRiff || (syncAtLeast ? four >= kSync : four > kSync);
}

} // namespace

uint32_t Mp3Validator::mp3BitCheck(uint32_t value, int startBit, int numBits)
{
    return Mp3FileCheck::bitCheck(value, startBit, numBits);
}

uint32_t Mp3Validator::mp3BitShredder(uint32_t value)
{
    return Mp3FileCheck::synchsafe(value);
}

uint32_t Mp3Validator::getMP3SampleRateFreqForVersion(uint32_t version, uint32_t samplingRate)
{
    static constexpr std::array<uint32_t, 3> kRates{44100, 48000, 32000};
    // Checking the version here also keeps the divisor below to 1, 2 or 4.
    if (samplingRate >= kRates.size() || (version != 1 && version != 2 && version != 4))
        return 0;
    return kRates[samplingRate] / version;
}

uint32_t Mp3Validator::getMP3BitRateIndexValueForVersion(uint32_t version, uint32_t layer, uint32_t bitrateIndex)
{
    using Table = std::array<uint16_t, 15>;
    static constexpr Table kMpeg1Layer1{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
    static constexpr Table kMpeg1Layer2{0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
    static constexpr Table kMpeg1Layer3{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr Table kMpeg2Layer1{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
    static constexpr Table kMpeg2Layer23{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    if (bitrateIndex >= 15 || layer < 1 || layer > 3)
        return 0;
    if (version == 1)
        return (layer == 1 ? kMpeg1Layer1 : layer == 2 ? kMpeg1Layer2 : kMpeg1Layer3)[bitrateIndex];
    if (version == 2 || version == 4)
        return (layer == 1 ? kMpeg2Layer1 : kMpeg2Layer23)[bitrateIndex];
    return 0;
}

std::optional<CatalogueFind> Mp3Validator::checkMP3FileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig&)
{
    const uint64_t firstDevice = v.area().firstSector + atBlock;
    if (v.isMp3Done(firstDevice))
        return std::nullopt;
    const uint64_t sector = v.bytesPerSector();
    if (sector == 0)
        return std::nullopt;
    auto deviceSectorOf = [&](uint64_t offset) { return firstDevice + offset / sector; };

    // The tag or wrapper before the first frame.
    uint64_t position = 0;
    {
        BlockAreaReader first = v.reader(atBlock, 1);
        auto head = first.bytes(0, 12);
        if (!head)
            return std::nullopt;
        const auto& b = *head;
        if (b[0] == 'I' && b[1] == 'D') {
            if (b[2] != '3' || ((b[6] | b[7] | b[8] | b[9]) & 0x80) != 0)
                return std::nullopt;
            // Each size byte carries 7 bits and the tag's own 10 header bytes are not counted: 00
            // 00 02 01 is 257, so the audio is looked for at 267.
            position = uint64_t(mp3BitShredder(*first.be32(6))) + 10;
        } else if (*first.be32(0) == kRiff) {
            // The bound keeps a chunk's 8 header bytes inside the first sector: with 512 bytes a
            // sector, none may start past 503.
            auto data = dataChunk(v, first, 0, 12, sector - 9, position);
            if (!data || !isMpegLayer3Wave(first, 0))
                return std::nullopt;
            position = *data;
            v.addMp3Done(firstDevice);
        }
    }

    // The first frame (or a WAVE file inside), at the position or within 100 sectors of it.
    BlockAreaReader pair = v.reader(atBlock, 2);
    auto at = pair.be32(position);
    if (!at)
        return std::nullopt;
    if (!startsFrameOrRiff(*at, true)) {
        const uint64_t firstSector = position / sector;
        const uint64_t last = (firstSector + kFirstFrameSectors) * sector;
        std::optional<uint64_t> found;
        // Steps byte by byte, since the frame need not be aligned after the tag. A tag ending at
        // 267 with 512-byte sectors leaves offsets 268 to 51199.
        for (uint64_t o = position + 1; o < last && !found; ++o) {
            auto four = pair.be32(o);
            if (!four)
                return std::nullopt;
            if (startsFrameOrRiff(*four, false))
                found = o;
        }
        if (!found)
            return std::nullopt;
        position = *found;
        at = pair.be32(position);
    }
    if (*at == kRiff) {
        if (!isMpegLayer3Wave(pair, position))
            return std::nullopt;
        // Hits lie at sector starts, so only a wrapper that begins a sector could be met again as
        // a hit.
        if (position % sector == 0)
            v.addMp3Done(deviceSectorOf(position));
        // Chunk offsets count from the start of the wrapper's sector, so the bound can span the
        // two-sector window.
        const uint64_t base = position / sector * sector;
        auto data = dataChunk(v, pair, base, position - base + 12, 2 * sector - 9, position);
        if (!data || !(at = pair.be32(*data)))
            return std::nullopt;
        position = *data;
    }

    if (*at < kSync || mp3BitCheck(*at, 15, 4) == 15 || versionOf(*at) == 0 || layerOf(*at) == 0)
        return std::nullopt;
    const Frame reference{versionOf(*at), layerOf(*at), mp3BitCheck(*at, 16, 1), 0};

    // Two frames in a row.
    {
        BlockAreaReader check = v.reader(atBlock, kCheckSectors);
        uint64_t p = position;
        for (int n = 0; n < 2; ++n) {
            if (v.stopRequested())
                return std::nullopt;
            auto h = check.be32(p);
            auto frame = h ? decode(*h) : std::nullopt;
            // The first frame must match the reference; the second only has to decode.
            if (!frame || (n == 0 && !frame->sameKind(reference)))
                return std::nullopt;
            p += frame->length;
        }
    }

    // The walk, up to the first header that is no frame; a frame of another kind is the last.
    BlockAreaReader walk = v.reader(atBlock, CatalogueValidation::kSearchWindowSectors);
    uint64_t p = position;
    uint32_t count = 0;
    while (!v.stopRequested()) {
        auto h = walk.be32(p);
        auto frame = h ? decode(*h) : std::nullopt;
        if (!frame)
            break;
        // A frame that starts in mid-sector needs no record, as no hit can begin there.
        if (p % sector == 0)
            v.addMp3Done(deviceSectorOf(p));
        p += frame->length;
        ++count;
        if (!frame->sameKind(reference))
            break;
    }
    // A shorter run is refused, while a stop request after ten or more frames still returns what
    // was measured.
    if (count < kFewestFrames)
        return std::nullopt;
    // The last header may be readable while its frame runs past the area.
    return CatalogueFind::withEnd(walk.cutToArea(p));
}
