/*
 * Checks conversion between UTF-16 and UTF-8 in both directions, including malformed input, which
 * must turn into U+FFFD instead of failing. One table of unit and byte pairs serves both the
 * decoding test and the round trip, so a row added there is tried in host, big-endian and
 * little-endian order, and backwards too unless its result holds a replacement character.
 * Byte-order tests build their input with bytesOf, so they don't depend on the host's own order.
 */
#include "Utf16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct DecodeCase {
    const char* name;
    std::u16string units;
    std::string utf8;
};

const std::vector<DecodeCase>& decodeCases()
{
    // Literals are split before "b" because b is a hex digit and would be absorbed by the \x
    // escape in front of it. The row with a zero gives its length, 3, since a plain literal would
    // end at the zero.
    static const std::vector<DecodeCase> cases = {
        {"ascii", u"Untitled", "Untitled"},
        {"bmp", u"\u00e9\u4e2d\uffff", "\xC3\xA9\xE4\xB8\xAD\xEF\xBF\xBF"},
        {"surrogate pair", u"a\U0001F600b", "a\xF0\x9F\x98\x80" "b"},
        {"lone high", std::u16string{u'a', char16_t(0xD83D), u'b'}, "a\xEF\xBF\xBD" "b"},
        {"high at end", std::u16string{u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},
        {"lone low", std::u16string{char16_t(0xDE00), u'b'}, "\xEF\xBF\xBD" "b"},
        {"two highs then low", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
            "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"embedded zero", std::u16string{u'a', 0, u'b'}, std::string("a\0b", 3)},
        {"empty", u"", ""},
    };
    return cases;
}

// Lays the units out as stored bytes, two for each: 0x4E2D becomes 4E 2D in big-endian order and
// 2D 4E in little-endian.
std::vector<uint8_t> bytesOf(const std::u16string& units, bool bigEndian)
{
    std::vector<uint8_t> out;
    for (char16_t u : units) {
        uint8_t hi = uint8_t(u >> 8), lo = uint8_t(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

TEST(Utf16, DecodesLenientlyInEveryByteOrder)
{
    for (const auto& c : decodeCases()) {
        EXPECT_EQ(Utf16::toUtf8(c.units), c.utf8) << c.name;
        auto be = bytesOf(c.units, true);
        auto le = bytesOf(c.units, false);
        // The count is in 16-bit units, not bytes; passing be.size() would read twice as far as
        // the buffer goes.
        EXPECT_EQ(Utf16::bigEndianToUtf8(be.data(), c.units.size()), c.utf8) << c.name;
        EXPECT_EQ(Utf16::littleEndianToUtf8(le.data(), c.units.size()), c.utf8) << c.name;
    }
}

TEST(Utf16, ReadsNoUnitPastTheCount)
{
    // A pair split by the count must not borrow its low half from beyond it.
    std::u16string units = u"x\U0001F600";
    // The units are x, D83D, DE00, so a count of 2 ends between the halves and the lone high one
    // is replaced.
    EXPECT_EQ(Utf16::toUtf8(units.data(), 2), "x\xEF\xBF\xBD");
    auto be = bytesOf(units, true);
    EXPECT_EQ(Utf16::bigEndianToUtf8(be.data(), 2), "x\xEF\xBF\xBD");
    EXPECT_EQ(Utf16::toUtf8(nullptr, 5), "");
    EXPECT_EQ(Utf16::bigEndianToUtf8(nullptr, 5), "");
}

TEST(Utf16, SwapsInPlaceAndConvertsStoredOrderToHost)
{
    std::u16string units = {char16_t(0x1234), char16_t(0x00FF), char16_t(0xABCD)};
    // A count of 2 must leave the third unit, 0xABCD, as it was.
    Utf16::swapBytes(units.data(), 2);
    EXPECT_EQ(units, (std::u16string{char16_t(0x3412), char16_t(0xFF00), char16_t(0xABCD)}));

    std::u16string name = u"Caf\u00e9";
    auto be = bytesOf(name, true);
    auto le = bytesOf(name, false);
    std::u16string fromBe(name.size(), 0), fromLe(name.size(), 0);
    // The copy keeps stored order, so on a little-endian host the C of the big-endian name reads
    // as 0x4300 until bigEndianToHost swaps it.
    std::memcpy(fromBe.data(), be.data(), be.size());
    std::memcpy(fromLe.data(), le.data(), le.size());
    Utf16::bigEndianToHost(fromBe.data(), fromBe.size());
    Utf16::littleEndianToHost(fromLe.data(), fromLe.size());
    EXPECT_EQ(fromBe, name);
    EXPECT_EQ(fromLe, name);
}

TEST(Utf16, EncodesUtf8AndRoundTrips)
{
    for (const auto& c : decodeCases()) {
        if (Utf16::toUtf8(c.units).find("\xEF\xBF\xBD") != std::string::npos)
            continue; // replaced units cannot come back
        EXPECT_EQ(Utf16::fromUtf8(c.utf8), c.units) << c.name;
        EXPECT_EQ(Utf16::toUtf8(Utf16::fromUtf8(c.utf8)), c.utf8) << c.name;
    }
}

TEST(Utf16, InvalidUtf8BecomesReplacementCharacters)
{
    const char16_t r = 0xFFFD;
    // A sequence cut short gives one replacement for its valid beginning, so E4 B8 yields one.
    // Where the second byte is not allowed after the lead, each byte is replaced by itself: E0 80
    // AF yields three.
    struct {
        const char* name;
        std::string utf8;
        std::u16string units;
    } cases[] = {
        {"stray continuation", "a\x80" "b", {u'a', r, u'b'}},
        {"truncated at end", "a\xE4\xB8", {u'a', r}},
        {"truncated before ascii", "\xE4\xB8" "b", {r, u'b'}},
        {"overlong slash", "\xC0\xAF", {r, r}},
        {"overlong three byte", "\xE0\x80\xAF", {r, r, r}},
        {"encoded surrogate", "\xED\xA0\x80", {r, r, r}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {r, r, r, r}},
        {"invalid lead", "\xFF" "a", {r, u'a'}},
        {"largest", "\xF4\x8F\xBF\xBF", {char16_t(0xDBFF), char16_t(0xDFFF)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf16::fromUtf8(c.utf8), c.units) << c.name;
}

} // namespace
