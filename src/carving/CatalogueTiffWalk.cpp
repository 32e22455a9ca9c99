#include "CatalogueTiffWalk.h"

#include "CatalogueValidation.h"
#include "TiffChain.h"
#include "TiffReader.h"
#include "TiffTag.h"
#include "Tiff_IFD.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Up to 50 entries of 12 bytes lie within 4 sectors of the directory's first.
constexpr uint32_t kDirectorySectors = 4;
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;

// The file's values in its byte order.
class Ordered {
public:
    Ordered(BlockAreaReader& r, bool littleEndian) : r_(r), littleEndian_(littleEndian) {}
    std::optional<uint16_t> u16(uint64_t at) { return littleEndian_ ? r_.le16(at) : r_.be16(at); }
    std::optional<uint32_t> u32(uint64_t at)
    {
        if (littleEndian_)
            return r_.le32(at);
        return r_.be32(at);
    }
    // The first or second SHORT of a four-byte value field read as a u32.
    uint16_t shortOf(uint32_t field, int index) const
    {
        bool high = littleEndian_ ? index == 1 : index == 0;
        return static_cast<uint16_t>(high ? field >> 16 : field & 0xFFFF);
    }
    BlockAreaReader& reader() { return r_; }

private:
    BlockAreaReader& r_;
    bool littleEndian_;
};

struct Walk {
    std::vector<Tiff_IFD> kept;
    std::array<uint32_t, CatalogueTiffWalk::kSubDirectoryPlaces> subs{};
    size_t subIndex = 0;
    bool newSubfile = false;
};

// A tag 330 fills the list from its first place: the one offset of a count of 1, else the
// values at the entry's offset, those that lie in the 4 sectors from the one holding it.
void takeSubDirectories(Ordered& tiff, const STiff_DE& e, Walk& w)
{
    if (e.count == 1) {
        w.subs[0] = e.valueOrOffset;
        return;
    }
    uint32_t s = tiff.reader().bytesPerSector();
    uint64_t bufferEnd = (uint64_t(e.valueOrOffset) / s + kDirectorySectors) * s;
    uint64_t places = std::min<uint64_t>(e.count, w.subs.size());
    for (uint64_t i = 0; i < places; ++i) {
        uint64_t at = uint64_t(e.valueOrOffset) + 4 * i;
        if (at + 4 > bufferEnd)
            return;
        auto offset = tiff.u32(at);
        if (!offset)
            return;
        w.subs[i] = *offset;
    }
}

// Reads the directory at o into ifd; false when a part of it cannot be read.
bool readDirectory(Ordered& tiff, uint64_t o, uint16_t count, bool subDirectories, Tiff_IFD& ifd, Walk& w)
{
    auto next = tiff.u32(o + 2 + 12 * uint64_t(count));
    if (!next)
        return false;
    STiff_IFD& rec = ifd.IFD();
    rec.offset = static_cast<uint32_t>(o);
    rec.size = 12 * uint32_t(count) + 6;
    rec.count = count;
    rec.nextOffset = *next;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t at = o + 2 + 12 * uint64_t(i);
        auto tag = tiff.u16(at);
        auto type = tiff.u16(at + 2);
        auto n = tiff.u32(at + 4);
        auto value = tiff.u32(at + 8);
        if (!tag || !type || !n || !value)
            return false;
        Tiff_DE entry;
        entry.DE() = {*tag, *type, *n, *value};
        if (subDirectories && *tag == TiffTag::SubIFDs && *n != 0)
            takeSubDirectories(tiff, entry.DE(), w);
        ifd.addDE(entry);
    }
    return true;
}

// The last element of a strip or tile array: unchanged when none (nullopt inside), nothing
// when it cannot be read.
struct Element {
    bool readable = true;
    std::optional<uint64_t> value;
};

Element lastElement(Ordered& tiff, const STiff_DE& e)
{
    if (e.type == kShort) {
        if (e.count <= 2)
            return {true, tiff.shortOf(e.valueOrOffset, e.count == 1 ? 0 : 1)};
        auto v = tiff.u16(uint64_t(e.valueOrOffset) + 2 * uint64_t(e.count) - 2);
        return v ? Element{true, *v} : Element{false, {}};
    }
    if (e.type == kLong) {
        if (e.count == 1)
            return {true, e.valueOrOffset};
        auto v = tiff.u32(uint64_t(e.valueOrOffset) + 4 * uint64_t(e.count) - 4);
        return v ? Element{true, *v} : Element{false, {}};
    }
    return {};
}

struct Length {
    // The farthest end of the directories' data.
    uint64_t data = 0;
    // The farthest end of a directory: writers that store the directory after the image
    // data would lose it from a file cut at the data's end.
    uint64_t directories = 0;

    uint64_t total() const { return data == 0 ? 0 : std::max(data, directories); }
};

// The step ends early at a stop or at an array element that cannot be read.
Length length(CatalogueValidation& v, Ordered& tiff, const std::vector<Tiff_IFD>& kept)
{
    Length length;
    uint64_t& total = length.data;
    for (const Tiff_IFD& ifd : kept) {
        if (v.stopRequested())
            return length;
        length.directories = std::max(length.directories, uint64_t(ifd.IFD().offset) + ifd.IFD().size);
        uint64_t dataEnd = 0;
        uint64_t lastOffset = 0;
        uint64_t lastCount = 0;
        for (const Tiff_DE& entry : ifd.DEArray()) {
            const STiff_DE& e = entry.DE();
            uint64_t bytes = uint64_t(e.count) * TiffReader::typeSize(e.type);
            if (bytes > 4 && e.valueOrOffset >= dataEnd)
                dataEnd = e.valueOrOffset + bytes;
        }
        for (const Tiff_DE& entry : ifd.DEArray()) {
            const STiff_DE& e = entry.DE();
            bool offsets = e.tag == TiffTag::StripOffsets || e.tag == TiffTag::TileOffsets;
            bool counts = e.tag == TiffTag::StripByteCounts || e.tag == TiffTag::TileByteCounts;
            if (!offsets && !counts)
                continue;
            Element last = lastElement(tiff, e);
            if (!last.readable) {
                total = std::max(total, dataEnd);
                return length;
            }
            if (last.value)
                (offsets ? lastOffset : lastCount) = *last.value;
        }
        total = std::max({total, dataEnd, lastOffset + lastCount});
    }
    return length;
}

} // namespace

std::optional<CatalogueTiffWalk::Measure> CatalogueTiffWalk::measure(CatalogueValidation& v, uint64_t atBlock,
    const Rules& rules)
{
    BlockAreaReader r = v.reader(atBlock, kDirectorySectors);
    auto header = r.bytes(0, 4);
    if (!header)
        return std::nullopt;
    bool bigEndian = !rules.alwaysLittleEndian && std::memcmp(header->data(), "MM\0*", 4) == 0;
    Ordered tiff(r, !bigEndian);
    auto first = tiff.u32(4);
    if (!first || *first % 2 != 0)
        return std::nullopt;

    Walk w;
    TiffChain chain;
    uint64_t o = *first;
    while (o != 0 && !v.stopRequested() && w.kept.size() < kMostDirectories && chain.enter(o)) {
        auto count = tiff.u16(o);
        if (!count)
            break;
        if (*count >= kTooManyEntries)
            return std::nullopt;
        Tiff_IFD ifd;
        if (!readDirectory(tiff, o, *count, rules.subDirectories, ifd, w))
            break;
        if (!rules.test(ifd))
            return std::nullopt;
        for (const Tiff_DE& e : ifd.DEArray())
            w.newSubfile = w.newSubfile || e.DE().tag == TiffTag::NewSubfileType;
        o = ifd.IFD().nextOffset;
        w.kept.push_back(std::move(ifd));
        if (o == 0 && rules.subDirectories && w.subIndex < w.subs.size())
            o = w.subs[w.subIndex++];
    }

    uint64_t total = length(v, tiff, w.kept).total();
    if (total == 0)
        return std::nullopt;
    return Measure{total, w.newSubfile};
}
