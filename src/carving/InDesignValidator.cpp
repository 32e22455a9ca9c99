/*
 * Sizes a page-based database from two copies of its master page and, for a document, from the
 * objects stored behind the pages. masterPage reads each copy, the copies must agree in type and
 * byte order, and their sequence numbers decide which page count is used. A book ends with its
 * pages, while a document's length grows object by object until a zero header, a zero length or an
 * unreadable one.
 */
#include "InDesignValidator.h"

#include "ByteView.h"
#include "CatalogueValidation.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint64_t kPage = 4096;
constexpr std::array<uint8_t, 8> kIdentifierHalf{0xBD, 0x31, 0xEF, 0xE7, 0xFE, 0x74, 0xB7, 0x1D};
constexpr std::array<uint8_t, 8> kBook{'B', 'O', 'O', 'K', 'B', 'O', 'O', 'K'};
constexpr uint8_t kBigEndianObjects = 2;
constexpr size_t kMasterFields = 284;

constexpr uint64_t kObjectFirstHalves[] = {0xDE39397951884B6Cull, 0xFDCEDB70F7864B4Full};
constexpr uint64_t kObjectSecondHalves[] = {0x8E63EEF8AEE0DD38ull, 0xA4D3C728B3417106ull};
constexpr size_t kObjectHeader = 36;

struct MasterPage {
    std::array<uint8_t, 8> fileType;
    uint8_t byteOrder;
    uint32_t sequence;
    uint32_t pages;
};

std::optional<MasterPage> masterPage(BlockAreaReader& r, uint64_t at)
{
    auto bytes = r.bytes(at, kMasterFields);
    if (!bytes || !std::equal(kIdentifierHalf.begin(), kIdentifierHalf.end(), bytes->begin() + 8))
        return std::nullopt;
    ByteView page(*bytes);
    MasterPage m{};
    std::copy_n(bytes->begin() + 16, m.fileType.size(), m.fileType.begin());
    m.byteOrder = page.u8(24);
    m.sequence = page.le32(264);
    m.pages = page.le32(280);
    return m;
}

bool oneOf(uint64_t value, const uint64_t (&halves)[2])
{
    return value == halves[0] || value == halves[1];
}

uint64_t be64(const ByteView& b, size_t at)
{
    return uint64_t(b.be32(at)) << 32 | b.be32(at + 4);
}

// A length within a page of the 64-bit limit is left as it is, since rounding up could wrap; 5000
// becomes 8192.
uint64_t roundedToPage(uint64_t length)
{
    return length % kPage == 0 || length > UINT64_MAX - kPage ? length : length + kPage - length % kPage;
}

} // namespace

std::optional<CatalogueFind> InDesignValidator::checkInddAndOtherSuchFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    BlockAreaReader r = v.reader(atBlock, 2);
    auto first = masterPage(r, 0);
    if (!first)
        return std::nullopt;
    auto second = masterPage(r, kPage);
    if (!second || second->fileType != first->fileType || second->byteOrder != first->byteOrder)
        return std::nullopt;

    // The higher sequence wins, and equal ones take the larger count: sequences 7 and 9 with 100
    // and 120 pages give 120, so the objects start at 491520.
    uint32_t pages = first->pages;
    if (first->pages != second->pages) {
        if (first->sequence == second->sequence)
            pages = std::max(first->pages, second->pages);
        else if (first->sequence < second->sequence)
            pages = second->pages;
    }
    uint64_t position = uint64_t(pages) * kPage;
    auto found = [&](uint64_t length) { return CatalogueFind::of(r.cutToArea(roundedToPage(length))); };

    if (first->fileType == kBook) {
        CatalogueFind book = found(position);
        book.extension = "indb";
        return book;
    }
    bool bigEndian = first->byteOrder == kBigEndianObjects;
    while (!v.stopRequested()) {
        auto bytes = r.bytes(position, kObjectHeader);
        if (!bytes)
            break;
        ByteView header(*bytes);
        uint64_t firstHalf = be64(header, 0);
        // Zeros after the last object end the walk; other unknown bytes reject the whole hit.
        if (!oneOf(firstHalf, kObjectFirstHalves)) {
            if (firstHalf == 0)
                break;
            return std::nullopt;
        }
        if (!oneOf(be64(header, 8), kObjectSecondHalves))
            return std::nullopt;
        uint32_t length = bigEndian ? header.be32(32) : header.le32(32);
        // An object of length 1000 at 491520 puts the next header at 492556. A length of 0 still
        // counts its 36-byte header.
        position += uint64_t(length) + kObjectHeader;
        if (length == 0)
            break;
    }
    return found(position);
}
