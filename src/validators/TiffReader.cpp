/*
 * Turns byte positions in a TIFF into host-order numbers, and directories into entries. The static
 * functions need only the header already in memory, and the byte order taken from it is fixed when
 * the reader is built. The other reads go through the shared window, and a failed one travels up
 * as nullopt, so callers test each result before they use it.
 */
#include "TiffReader.h"

#include "ByteView.h"
#include "ReadWindow.h"

#include <algorithm>

std::optional<bool> TiffReader::littleEndian(FileHeader header)
{
    if (header[0] == 'I' && header[1] == 'I')
        return true;
    if (header[0] == 'M' && header[1] == 'M')
        return false;
    return std::nullopt;
}

bool TiffReader::hasMagic(FileHeader header)
{
    return (header[2] == 0x00 && header[3] == 0x2A) || (header[2] == 0x2A && header[3] == 0x00);
}

uint32_t TiffReader::firstDirectory(FileHeader header, bool littleEndian)
{
    ByteView bytes(header);
    return littleEndian ? bytes.le32(4) : bytes.be32(4);
}

uint32_t TiffReader::typeSize(uint16_t type)
{
    switch (type) {
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    // Types 1, 2, 6 and 7 are one byte wide by the standard and share this branch with unknown
    // types.
    default:
        return 1;
    }
}

std::optional<uint16_t> TiffReader::u16(uint64_t offset)
{
    return littleEndian_ ? window_.le16(offset) : window_.be16(offset);
}

std::optional<uint32_t> TiffReader::u32(uint64_t offset)
{
    return littleEndian_ ? window_.le32(offset) : window_.be32(offset);
}

std::optional<uint32_t> TiffReader::value(uint64_t offset, uint32_t width)
{
    switch (width) {
    case 0:
        return 0;
    case 1:
        return window_.u8(offset);
    case 2:
        return u16(offset);
    case 3:
        return littleEndian_ ? window_.le24(offset) : window_.be24(offset);
    default:
        return u32(offset);
    }
}

std::optional<TiffReader::Directory> TiffReader::sizedFirstDirectory(FileHeader header)
{
    uint32_t first = firstDirectory(header, littleEndian_);
    // The header takes up bytes 0 to 7, so a directory below 8 would overlap it.
    if (first < 8 || first > 0xC800000)
        return std::nullopt;
    auto count = entryCount(first);
    if (!count || *count < 2 || *count > 100)
        return std::nullopt;
    return Directory{first, *count};
}

std::optional<TiffReader::Entry> TiffReader::entry(uint64_t directory, uint32_t index)
{
    // Entries follow the two-byte count: entry 3 of a directory at 8 starts at 8 + 2 + 36 = 46.
    uint64_t at = directory + 2 + 12 * uint64_t(index);
    auto tag = u16(at);
    auto type = u16(at + 2);
    auto count = u32(at + 4);
    auto value = u32(at + 8);
    // One unread field drops the whole entry, so callers never see a half-filled one.
    if (!tag || !type || !count || !value)
        return std::nullopt;
    return Entry{*tag, *type, *count, *value};
}

std::optional<uint32_t> TiffReader::nextDirectory(uint64_t directory, uint32_t count)
{
    return u32(directory + 2 + 12 * uint64_t(count));
}

uint32_t TiffReader::entriesInside(uint64_t readAt, uint64_t firstEntry, uint32_t count) const
{
    uint64_t end = window_.endOfReadAt(readAt);
    // The comparison comes first because the unsigned difference would wrap to a huge number. With
    // 100 bytes left, 100 / 12 gives 8 whole entries and the last four bytes are ignored.
    return firstEntry >= end ? 0 : uint32_t(std::min<uint64_t>(count, (end - firstEntry) / 12));
}

std::optional<std::string> TiffReader::bytes(uint64_t offset, size_t count)
{
    std::string text(count, '\0');
    for (size_t k = 0; k < count; ++k) {
        auto byte = window_.u8(offset + k);
        if (!byte)
            return std::nullopt;
        text[k] = char(*byte);
    }
    return text;
}

std::optional<uint32_t> TiffReader::lastValue(
    const Entry& e, uint32_t fewest, uint32_t most, std::optional<uint32_t> arrayCap)
{
    if (e.count < fewest || e.count > most)
        return e.value;
    if (arrayCap && e.value > *arrayCap)
        return std::nullopt;
    // With value 1000 and count 5 the last element is at 1000 + 4 × 4 = 1016. A fewest of at least
    // 1 keeps count − 1 from wrapping.
    return u32(uint64_t(e.value) + 4 * (uint64_t(e.count) - 1));
}
