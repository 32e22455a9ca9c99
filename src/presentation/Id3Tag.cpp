/*
 * Finds a frame in an ID3v2 tag and extracts its lyrics or picture. Both extractors start from
 * findFrame, which returns a span already cut to the available bytes, then step over the fields in
 * front of their payload by searching for terminators. Frames and pictures are views into the
 * caller's data, so that data must outlive them, whereas lyrics are copied out.
 */
#include "Id3Tag.h"

#include "ByteReaders.h"
#include "Utf16.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace {

// The tag's header and each frame's header are both this long.
constexpr size_t kHeaderBytes = 10;
// How far the ends of the picture's MIME type and description are looked for.
constexpr size_t kLookedAtCharacters = 64;

bool isUtf16(uint8_t encoding)
{
    return encoding == 1 || encoding == 2;
}

// The position just after the zero character that ends a text starting at pos, looked for
// within limit characters (of two bytes in the UTF-16 encodings); nullopt when there is none.
std::optional<size_t> afterTerminator(std::span<const uint8_t> frame, size_t pos, bool wide, size_t limit)
{
    const size_t unit = wide ? 2 : 1;
    // Wide text is tested in whole units, so the zero high byte of one character and the zero low
    // byte of the next are not taken for an end. The terminator itself counts towards the limit.
    for (size_t n = 0; n < limit && pos + unit <= frame.size(); ++n, pos += unit)
        if (frame[pos] == 0 && (!wide || frame[pos + 1] == 0))
            return pos + unit;
    return std::nullopt;
}

std::optional<std::endian> byteOrderMark(std::span<const uint8_t> frame, size_t pos)
{
    if (pos + 2 > frame.size())
        return std::nullopt;
    if (frame[pos] == 0xFE && frame[pos + 1] == 0xFF)
        return std::endian::big;
    if (frame[pos] == 0xFF && frame[pos + 1] == 0xFE)
        return std::endian::little;
    return std::nullopt;
}

} // namespace

uint32_t Id3Tag::mp3BitShredder(uint32_t value)
{
    // The bytes 00 00 02 01 give 2 × 128 + 1 = 257.
    return (value >> 24 & 0x7F) << 21 | (value >> 16 & 0x7F) << 14 | (value >> 8 & 0x7F) << 7 | (value & 0x7F);
}

std::span<const uint8_t> Id3Tag::findFrame(std::span<const uint8_t> data, std::string_view id)
{
    // The length test comes first, as the version and size are read from the ten header bytes.
    if (id.size() != 4 || data.size() < kHeaderBytes || std::memcmp(data.data(), "ID3", 3) != 0)
        return {};
    const uint8_t major = data[3];
    const size_t end =
        size_t(std::min<uint64_t>(kHeaderBytes + uint64_t(mp3BitShredder(readBE32(&data[6]))), data.size()));
    // The condition guarantees a complete frame header, which also keeps the subtraction for room
    // from wrapping.
    for (size_t pos = kHeaderBytes; pos + kHeaderBytes <= end;) {
        const uint32_t stored = readBE32(&data[pos + 4]);
        // Version 4 stores frame sizes as synchsafe integers, earlier ones as plain numbers: 00 00
        // 02 01 means 257 in version 4 but 513 in version 3.
        const uint64_t size = major == 4 ? mp3BitShredder(stored) : stored;
        const size_t room = end - pos - kHeaderBytes;
        if (std::memcmp(&data[pos], id.data(), 4) == 0)
            return data.subspan(pos, kHeaderBytes + size_t(std::min<uint64_t>(size, room)));
        // A frame that fills or exceeds the room is the last one. Leaving before the addition
        // keeps pos within the tag; otherwise each pass advances at least ten bytes, even for size
        // 0.
        if (size >= room)
            break;
        pos += kHeaderBytes + size_t(size);
    }
    return {};
}

std::u16string Id3Tag::lyrics(std::span<const uint8_t> data)
{
    const std::span<const uint8_t> frame = findFrame(data, "USLT");
    // Header, encoding, three letters of language, then the content descriptor.
    constexpr size_t kDescriptor = kHeaderBytes + 4;
    if (frame.size() <= kDescriptor)
        return {};
    const uint8_t encoding = frame[kHeaderBytes];
    if (encoding == 0) {
        std::optional<size_t> text = afterTerminator(frame, kDescriptor, false, frame.size());
        if (!text)
            return {};
        const auto* begin = reinterpret_cast<const char*>(frame.data()) + *text;
        std::string_view bytes(begin, frame.size() - *text);
        // Without a zero byte, find returns npos and substr keeps everything.
        bytes = bytes.substr(0, bytes.find('\0'));
        if (std::optional<std::u16string> utf8 = Utf16::fromValidUtf8(bytes))
            return *utf8;
        std::u16string latin1; // ISO-8859-1: each byte its own code point
        // Going through uint8_t avoids sign extension: byte E9 becomes U+00E9, not U+FFE9.
        for (char c : bytes)
            latin1.push_back(char16_t(uint8_t(c)));
        return latin1;
    }
    if (encoding != 1)
        return {};
    std::endian order = byteOrderMark(frame, kDescriptor).value_or(std::endian::native);
    std::optional<size_t> text = afterTerminator(frame, kDescriptor, true, frame.size());
    if (!text)
        return {};
    size_t pos = *text;
    // A mark in front of the text overrides the descriptor's and is skipped, so it does not appear
    // in the result.
    if (std::optional<std::endian> own = byteOrderMark(frame, pos)) {
        order = *own;
        pos += 2;
    }
    std::u16string out;
    // An odd byte left at the end is ignored.
    for (; pos + 2 <= frame.size(); pos += 2) {
        const char16_t unit = order == std::endian::big ? readBE16(&frame[pos]) : readLE16(&frame[pos]);
        if (unit == 0)
            break;
        out.push_back(unit);
    }
    return out;
}

std::span<const uint8_t> Id3Tag::picture(std::span<const uint8_t> data)
{
    const std::span<const uint8_t> frame = findFrame(data, "APIC");
    if (frame.size() <= kHeaderBytes)
        return {};
    const uint8_t encoding = frame[kHeaderBytes];
    // The MIME type is always ISO-8859-1; the picture type is one byte.
    std::optional<size_t> type = afterTerminator(frame, kHeaderBytes + 1, false, kLookedAtCharacters);
    // The position found is that of the picture type byte, so it must still lie inside the frame.
    if (!type || *type >= frame.size())
        return {};
    // With encoding 0, "image/png" fills bytes 11 to 19 and its zero is byte 20, so the picture
    // type is 21. An empty description ends at 22, and the picture starts at 23.
    std::optional<size_t> pictureAt = afterTerminator(frame, *type + 1, isUtf16(encoding), kLookedAtCharacters);
    if (!pictureAt)
        return {};
    return frame.subspan(*pictureAt);
}
