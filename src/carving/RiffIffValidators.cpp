#include "RiffIffValidators.h"

#include "ByteView.h"
#include "CatalogueValidation.h"
#include "FourCC.h"
#include "Mp3Validator.h"

namespace {

constexpr uint16_t kMpegLayer3Tag = 0x55;
constexpr uint64_t kAviSlack = 2048;
// The bytes after the last MIDI chunk counted in its length.
constexpr uint64_t kMidiTail = 2;
constexpr uint32_t kWalkSectors = 2;

// The file's first 22 bytes, which every header test here reads.
std::optional<ByteView> header(BlockAreaReader& r)
{
    auto bytes = r.bytes(0, 22);
    return bytes ? std::optional<ByteView>(ByteView(*bytes)) : std::nullopt;
}

} // namespace

std::optional<CatalogueFind> RiffIffValidators::checkWAVFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig& sig)
{
    BlockAreaReader r = v.reader(atBlock, 1);
    auto h = header(r);
    if (!h || !h->matches(8, "WAVE"))
        return std::nullopt;
    if (h->le16(20) == kMpegLayer3Tag)
        return Mp3Validator::checkMP3FileAtBlock(v, atBlock, sig);
    return CatalogueFind::of(uint64_t(h->le32(4)) + 8);
}

std::optional<CatalogueFind> RiffIffValidators::checkAVIFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, 1);
    auto h = header(r);
    if (!h)
        return std::nullopt;
    return CatalogueFind::of(uint64_t(h->le32(4)) + kAviSlack);
}

std::optional<CatalogueFind> RiffIffValidators::checkAIFF_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, 1);
    auto h = header(r);
    if (!h || !h->matches(0, "FORM"))
        return std::nullopt;
    return CatalogueFind::of(uint64_t(h->be32(4)) + 8);
}

std::optional<CatalogueFind> RiffIffValidators::checkMIDIFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, kWalkSectors);
    auto id = r.be32(0);
    auto size = r.be32(4);
    if (!id || !size)
        return std::nullopt;
    uint64_t position = 0;
    while ((*id == fourCC("MThd") || *id == fourCC("MTrk")) && !v.stopRequested()) {
        // A chunk that would end past the area is not taken: sized to the area's end, a
        // damaged length would make the search jump over the rest of the disk.
        uint64_t next = position + uint64_t(*size) + 8;
        if (next > r.bytesInArea())
            break;
        position = next;
        id = r.be32(position);
        size = r.be32(position + 4);
        if (!id || !size)
            break;
    }
    return CatalogueFind::of(r.cutToArea(position + kMidiTail));
}
