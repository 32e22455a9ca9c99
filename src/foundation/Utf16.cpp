/*
 * Converts between UTF-16 and UTF-8 and replaces malformed input with U+FFFD instead of stopping.
 * The three readers to UTF-8 share one decoder and differ in how they fetch a unit. The way back
 * and the character-length test share one table of lead bytes, so they agree on what is well
 * formed. A flag set during decoding lets fromValidUtf8 refuse what fromUtf8 repairs.
 */
#include "Utf16.h"

#include <bit>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLowSurrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t c)
{
    // Each form puts the top bits in the lead byte and six bits in each following one: U+20AC
    // becomes E2 82 AC.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// unitAt(i) gives unit i in host order, for i < count.
template <class UnitAt>
std::string decode(size_t count, UnitAt unitAt)
{
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char32_t u = unitAt(i);
        // A pair needs both halves within count. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // U+1F600.
        if (isHighSurrogate(u) && i + 1 < count && isLowSurrogate(unitAt(i + 1))) {
            char32_t low = unitAt(++i);
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            // An unpaired half uses up one unit, so the unit after it is still decoded by itself.
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

// The well-formed UTF-8 sequences by lead byte: their length and the range of the second
// byte, which rules out overlong forms, surrogates and values past U+10FFFF.
struct LeadByte {
    unsigned char first, last;
    size_t length;
    unsigned char low, high;
};

// C0, C1, F5 to FF and the continuation bytes 80 to BF have no row, so they cannot start a
// sequence.
constexpr LeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
};

void appendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Removing 0x10000 leaves 20 bits, ten for each half: U+1F600 leaves 0xF600, which gives
        // D83D and DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

} // namespace

void Utf16::swapBytes(char16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>((units[i] >> 8) | (units[i] << 8));
}

void Utf16::bigEndianToHost(char16_t* units, size_t count)
{
    if constexpr (std::endian::native == std::endian::little)
        swapBytes(units, count);
}

void Utf16::littleEndianToHost(char16_t* units, size_t count)
{
    if constexpr (std::endian::native == std::endian::big)
        swapBytes(units, count);
}

std::string Utf16::toUtf8(const char16_t* units, size_t count)
{
    if (!units)
        return {};
    return decode(count, [units](size_t i) { return char32_t(units[i]); });
}

std::string Utf16::bigEndianToUtf8(const uint8_t* bytes, size_t count)
{
    if (!bytes)
        return {};
    // count is in units, so 2 * count bytes are read. Joining single bytes needs no alignment and
    // gives the same result on any host.
    return decode(count, [bytes](size_t i) { return char32_t(bytes[2 * i] << 8 | bytes[2 * i + 1]); });
}

std::string Utf16::littleEndianToUtf8(const uint8_t* bytes, size_t count)
{
    if (!bytes)
        return {};
    return decode(count, [bytes](size_t i) { return char32_t(bytes[2 * i + 1] << 8 | bytes[2 * i]); });
}

// Gives the byte length of the well-formed character starting at at, or 0 at the end of the text,
// inside a character or on a malformed sequence. A caller stepping by the result must handle 0 or
// it will not advance.
size_t Utf16::utf8CharacterLength(std::string_view text, size_t at)
{
    if (at >= text.size())
        return 0;
    auto byteAt = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    if (byteAt(at) < 0x80)
        return 1;
    for (const auto& form : kLeadBytes) {
        if (byteAt(at) < form.first || byteAt(at) > form.last)
            continue;
        // The length is tested first, so the reads of the following bytes stay inside text.
        if (at + form.length > text.size() || byteAt(at + 1) < form.low || byteAt(at + 1) > form.high)
            return 0;
        for (size_t k = 2; k < form.length; ++k)
            if ((byteAt(at + k) & 0xC0) != 0x80)
                return 0;
        return form.length;
    }
    return 0;
}

namespace {

// valid is cleared at the first invalid sequence; decoding goes on either way.
std::u16string utf8ToUtf16(std::string_view text, bool& valid)
{
    std::u16string out;
    // No sequence gives more units than it has bytes (four bytes give two units), so this
    // reservation is enough.
    out.reserve(text.size());
    size_t i = 0;
    auto byteAt = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        unsigned char lead = byteAt(i);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        const LeadByte* form = nullptr;
        for (const auto& f : kLeadBytes)
            if (lead >= f.first && lead <= f.last)
                form = &f;
        if (!form) {
            out += static_cast<char16_t>(kReplacement);
            valid = false;
            ++i;
            continue;
        }
        size_t length = form->length;
        // The mask keeps the payload of the lead byte: 0x1F for length 2, 0x0F for 3 and 0x07 for
        // 4.
        char32_t c = lead & (0x7F >> length);
        size_t k = 1;
        for (; k < length && i + k < text.size(); ++k) {
            unsigned char b = byteAt(i + k);
            // The second byte has the row's own range; later ones take any continuation byte.
            if (b < (k == 1 ? form->low : 0x80) || b > (k == 1 ? form->high : 0xBF))
                break;
            c = (c << 6) | (b & 0x3F);
        }
        if (k == length) {
            appendUtf16(out, c);
        } else {
            // E2 82 41 stops at k = 2 and gives one U+FFFD, then "A" from the byte that failed. As
            // k starts at 1, the loop always advances.
            out += static_cast<char16_t>(kReplacement); // the failing byte starts afresh
            valid = false;
        }
        i += k;
    }
    return out;
}

} // namespace

std::u16string Utf16::fromUtf8(std::string_view text)
{
    bool valid = true;
    return utf8ToUtf16(text, valid);
}

std::optional<std::u16string> Utf16::fromValidUtf8(std::string_view text)
{
    // Validity is kept apart from the output because a correctly encoded U+FFFD in the text is
    // valid.
    bool valid = true;
    std::u16string out = utf8ToUtf16(text, valid);
    if (!valid)
        return std::nullopt;
    return out;
}
