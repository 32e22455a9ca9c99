#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// UTF-16 as names are stored on disk, and its conversion to the UTF-8 strings of the
// program. Decoding never fails: unpaired surrogates become U+FFFD, and a zero unit is
// kept as a character. Readers take a unit count and never read past it; a null pointer
// reads as empty.
class Utf16 {
public:
    // Reverses the two bytes of each of count units in place.
    static void swapBytes(char16_t* units, size_t count);
    // In-place conversions between a stored byte order and the host's (no-ops where they agree).
    static void bigEndianToHost(char16_t* units, size_t count);
    static void littleEndianToHost(char16_t* units, size_t count);

    // Units in host order.
    static std::string toUtf8(const char16_t* units, size_t count);
    static std::string toUtf8(std::u16string_view units) { return toUtf8(units.data(), units.size()); }
    // count units (2 × count bytes) stored big- or little-endian, read byte by byte so
    // the buffer needs no alignment.
    static std::string bigEndianToUtf8(const uint8_t* bytes, size_t count);
    static std::string littleEndianToUtf8(const uint8_t* bytes, size_t count);

    // Invalid UTF-8 (stray or missing continuation bytes, overlong forms, surrogates,
    // values past U+10FFFF) becomes one U+FFFD per maximal invalid sequence.
    static std::u16string fromUtf8(std::string_view text);
    // The same for text that must be well-formed: nullopt when any sequence is invalid.
    static std::optional<std::u16string> fromValidUtf8(std::string_view text);
    // The byte length of the well-formed UTF-8 character at text[at] (1 for ASCII), or 0 when
    // the bytes there are not one.
    static size_t utf8CharacterLength(std::string_view text, size_t at);
};
