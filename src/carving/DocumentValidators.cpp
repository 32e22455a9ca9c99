#include "DocumentValidators.h"

#include "ByteView.h"
#include "CatalogueValidation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace {

using End = BlockAreaReader::Search::End;

constexpr std::array<uint8_t, 4> kEndOfCentralDirectory{0x50, 0x4B, 0x05, 0x06};
constexpr uint64_t kEndRecordBytes = 22;
constexpr std::array<uint8_t, 4> kEndOfFile{'%', 'E', 'O', 'F'};
// "%%EOF" ends a line: the byte before its first "%" is a line end.
constexpr std::array<uint8_t, 2> kLineEnds{0x0A, 0x0D};
constexpr size_t kLineEndBehind = 2;

constexpr std::array<uint8_t, 7> kRarMarker{'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr uint8_t kFirstRarBlock = 0x72;
constexpr uint8_t kRarEndOfArchive = 0x7B;
constexpr uint8_t kRarLongBlock = 0x80;

constexpr std::string_view kGraphicMark = "nextgraphic";
// The description begins this far after the mark's first letter.
constexpr size_t kGraphicDescription = 12;
constexpr std::string_view kGraphicPartSeparator = " \\";
constexpr size_t kWidthKeyword = 5;
constexpr size_t kHeightKeyword = 6;
constexpr int64_t kTwipsPerPoint = 20;

constexpr size_t kDirectoryEntry = 128;
constexpr size_t kEntriesLooked = 4;

// A search that ended without its mark: the maximum size (cut to the area), or, when a read
// failed past the first window, the length up to the window that failed.
CatalogueFind notFound(CatalogueValidation& v, uint64_t atBlock, const Sig& sig, const BlockAreaReader::Search& s,
    const BlockAreaReader& r)
{
    if (s.end == End::ReadFailed && s.offset != 0)
        return CatalogueFind::of(r.cutToArea(std::min(s.offset, v.fallbackLength(sig, atBlock))));
    return CatalogueFind::of(v.fallbackLength(sig, atBlock));
}

// The first sector past a search through bytes from the file's start; a sector size the reads
// refuse searches nothing.
uint64_t searchEnd(const BlockAreaReader& r, uint64_t bytes)
{
    uint32_t sector = r.bytesPerSector();
    return sector ? CatalogueValidation::kSearchWindowSectors - 1 + bytes / sector : 0;
}

bool isRarBlock(uint8_t type)
{
    return type >= kFirstRarBlock && type <= kRarEndOfArchive;
}

// The leading integer of a text, as an integer conversion of the text would read it:
// white space, a sign, digits; none gives 0; saturated to 32 bits.
int64_t leadingInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT_MAX) + 1);
    value = negative ? -value : value;
    return std::clamp<int64_t>(value, INT_MIN, INT_MAX);
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string_view::npos; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// The graphics an RTFD text names, cleaned; none when it names none.
std::optional<std::vector<RtfGraphic>> rtfdGraphics(const std::string& text)
{
    std::string folded = lowered(text);
    std::optional<std::vector<RtfGraphic>> graphics;
    for (size_t i = 0; (i = folded.find(kGraphicMark, i)) != std::string::npos;) {
        if (!graphics)
            graphics.emplace();
        size_t from = i + kGraphicDescription;
        if (from >= text.size())
            break;
        size_t close = text.find('}', from + 1);
        if (close == std::string::npos)
            break;
        // Up to the character before the brace.
        auto parts = split(std::string_view(text).substr(from, close - 1 - from), kGraphicPartSeparator);
        // Without both size parts in full there is no size to read: such an entry is dropped.
        if (parts.size() >= 3 && parts[1].size() >= kWidthKeyword && parts[2].size() >= kHeightKeyword)
            graphics->push_back({std::string(parts[0]), leadingInteger(parts[1].substr(kWidthKeyword)) / kTwipsPerPoint,
                leadingInteger(parts[2].substr(kHeightKeyword)) / kTwipsPerPoint});
        i = from;
    }
    if (!graphics)
        return graphics;
    std::vector<RtfGraphic> kept;
    for (RtfGraphic g : *graphics) {
        std::erase(g.filename, '\\');
        size_t dot = g.filename.rfind('.');
        if (dot == std::string::npos || !DocumentValidators::isSupportedRTFGraphic(g.filename.substr(dot + 1)))
            continue;
        bool seen =
            std::any_of(kept.begin(), kept.end(), [&](const RtfGraphic& k) { return k.filename == g.filename; });
        if (!seen)
            kept.push_back(std::move(g));
    }
    return kept;
}

bool isUtf16Name(std::span<const uint8_t> entry, std::string_view name)
{
    for (size_t i = 0; i < name.size(); ++i) {
        if (entry[2 * i] != static_cast<uint8_t>(name[i]) || entry[2 * i + 1] != 0)
            return false;
    }
    return true;
}

} // namespace

std::optional<CatalogueFind> DocumentValidators::checkZIP_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig& sig)
{
    BlockAreaReader r = v.reader(atBlock, CatalogueValidation::kSearchWindowSectors);
    // Through half the maximum size.
    auto found = r.findForward(0, 0, searchEnd(r, CatalogueValidation::maximumSize(sig) / 2), kEndOfCentralDirectory);
    if (found.end != End::Found)
        return notFound(v, atBlock, sig, found, r);
    // The window that found the record holds it whole.
    auto comment = r.bytes(found.offset + 20, 2);
    uint64_t length = found.offset + kEndRecordBytes + (comment ? ByteView(*comment).le16(0) : 0);
    return CatalogueFind::withEnd(r.cutToArea(length));
}

std::optional<CatalogueFind> DocumentValidators::checkPDF_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig& sig)
{
    BlockAreaReader r = v.reader(atBlock, CatalogueValidation::kSearchWindowSectors);
    auto found = r.findForwardAfter(0, 0, searchEnd(r, CatalogueValidation::maximumSize(sig)), kEndOfFile,
        kLineEndBehind, kLineEnds);
    if (found.end != End::Found)
        return notFound(v, atBlock, sig, found, r);
    return CatalogueFind::withEnd(found.offset + kEndOfFile.size());
}

std::optional<CatalogueFind> DocumentValidators::checkRAR_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, 2);
    // A RAR 5 archive begins with a longer marker whose blocks this walk does not read.
    auto marker = r.bytes(0, kRarMarker.size());
    if (!marker || !std::equal(marker->begin(), marker->end(), kRarMarker.begin()))
        return std::nullopt;
    uint64_t position = kRarMarker.size();
    auto walked = [&] { return CatalogueFind::of(r.cutToArea(position)); };
    auto first = r.u8(position + 2);
    if (!first)
        return walked();
    uint8_t type = *first;
    while (isRarBlock(type)) {
        if (v.stopRequested())
            return walked();
        auto t = r.u8(position + 2);
        auto flags = r.u8(position + 4);
        auto size = r.bytes(position + 5, 2);
        if (!t || !flags || !size)
            return walked();
        type = *t;
        if (!isRarBlock(type))
            return std::nullopt;
        uint64_t step = ByteView(*size).le16(0);
        if (*flags & kRarLongBlock) {
            auto added = r.bytes(position + 7, 4);
            if (!added)
                return walked();
            step += ByteView(*added).le32(0);
        }
        position += step;
        if (type == kRarEndOfArchive || step == 0)
            break;
    }
    return walked();
}

bool DocumentValidators::isSupportedRTFGraphic(std::string_view extension)
{
    static constexpr std::string_view kSupported[] = {"bmp", "Bmp", "BMP", "jpg", "JPG", "Jpg", "jpeg", "JPEG", "Jpeg",
        "png", "PNG", "Png", "tif", "TIF", "Tif", "tiff", "TIFF", "Tiff", "gif", "GIF", "Gif"};
    return std::find(std::begin(kSupported), std::end(kSupported), extension) != std::end(kSupported);
}

std::optional<CatalogueFind> DocumentValidators::checkRTF_FileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig& sig)
{
    // The text runs to the first sector holding a zero byte, but never past the maximum
    // size, the area's end or a failed read.
    BlockAreaReader r = v.reader(atBlock, CatalogueValidation::kSearchWindowSectors);
    uint32_t sector = r.bytesPerSector();
    uint64_t most = sector ? CatalogueValidation::maximumSize(sig) : 0;
    std::string text;
    for (uint64_t s = 0; text.size() < most && !v.stopRequested(); ++s) {
        auto bytes = s <= UINT64_MAX / sector ? r.bytes(s * sector, sector) : std::nullopt;
        if (!bytes)
            break;
        auto zero = std::find(bytes->begin(), bytes->end(), 0);
        size_t take = static_cast<size_t>(std::min<uint64_t>(zero - bytes->begin(), most - text.size()));
        text.append(reinterpret_cast<const char*>(bytes->data()), take);
        if (zero != bytes->end())
            break;
    }
    if (text.empty())
        return std::nullopt;
    if (size_t brace = text.rfind('}'); brace != std::string::npos)
        text.resize(brace + 1);

    CatalogueFind find = CatalogueFind::of(text.size());
    find.rtfText = true;
    find.graphics = rtfdGraphics(text);
    return find;
}

std::optional<CatalogueFind> DocumentValidators::checkMSOFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, 2);
    auto fatSectors = r.le32(44);
    auto directory = r.le32(48);
    auto shift = r.bytes(30, 2);
    if (!fatSectors || !directory || !shift)
        return std::nullopt;
    // The compound file's own sectors (512 or 4096 bytes) place its directory and bound its
    // length, whatever the disk's sector size.
    uint16_t sectorShift = ByteView(*shift).le16(0);
    uint64_t unit = sectorShift == 9 || sectorShift == 12 ? uint64_t(1) << sectorShift : r.bytesPerSector();
    auto entries = r.bytes((uint64_t(*directory) + 1) * unit, kDirectoryEntry * kEntriesLooked);
    if (!entries || !isUtf16Name(*entries, "Root"))
        return std::nullopt;

    std::string extension = "ppt";
    for (size_t e = 0; e < kEntriesLooked; ++e) {
        auto entry = entries->subspan(e * kDirectoryEntry, kDirectoryEntry);
        if (isUtf16Name(entry, "Work") || isUtf16Name(entry, "Word")) {
            extension = isUtf16Name(entry, "Work") ? "xls" : "doc";
            break;
        }
    }
    CatalogueFind find = CatalogueFind::of((uint64_t(*fatSectors) * (unit / 4) + 1) * unit);
    find.extension = extension;
    return find;
}
