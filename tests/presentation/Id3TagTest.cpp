// The lyrics and the cover of an ID3v2 tag, from small tags built byte by byte: both tag
// versions, each text encoding, and frames that the tag or the data cut short.
#include "Id3Tag.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;
using Bytes = std::vector<uint8_t>;

// Copies bytes as they are, so values above 0x7F and zeros pass through. A plain literal ends at
// its first zero when it becomes a string_view, so texts with zeros inside need the s suffix:
// "\0One\nTwo\n"s gives 9 bytes, without the suffix none.
Bytes ascii(std::string_view text)
{
    return {text.begin(), text.end()};
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Writes each unit in the given byte order, U+00E9 as 00 E9 or E9 00, after an optional byte order
// mark. An empty text with a mark is just the two mark bytes, and no end is written: callers add
// {0, 0} themselves.
Bytes utf16(std::u16string_view text, bool bigEndian, bool mark = true)
{
    Bytes out;
    if (mark)
        out = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
    for (char16_t u : text) {
        uint8_t hi = uint8_t(u >> 8), lo = uint8_t(u);
        if (bigEndian)
            out.insert(out.end(), {hi, lo});
        else
            out.insert(out.end(), {lo, hi});
    }
    return out;
}

// Plain big-endian, all 8 bits of each byte used: 257 becomes 00 00 01 01.
Bytes be32(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// Seven bits to a byte with the top bit clear, so 129 becomes 00 00 01 01. Values from 2^28 up
// lose their high bits.
Bytes synchsafe(uint32_t v)
{
    return {uint8_t(v >> 21 & 0x7F), uint8_t(v >> 14 & 0x7F), uint8_t(v >> 7 & 0x7F), uint8_t(v & 0x7F)};
}

// A frame of the tag's version; size overrides the size field.
Bytes frame(uint8_t major, std::string_view id, const Bytes& content, std::optional<uint32_t> size = {})
{
    // An overriding size changes only the size field, never the content, which is how the cases
    // make frames that claim more than they hold.
    uint32_t n = size.value_or(uint32_t(content.size()));
    // The header is ten bytes: four of ID, four of size, two of flags. Only version 4 writes the
    // size synchsafe.
    return cat({ascii(id), major == 4 ? synchsafe(n) : be32(n), {0, 0}, content});
}

// "ID3", version, flags, the size of what follows (or the one given), then the frames.
Bytes tag(uint8_t major, const Bytes& frames, std::optional<uint32_t> size = {})
{
    // The tag's own size is synchsafe in both versions, unlike the frame sizes, and leaves out
    // this ten-byte header.
    return cat({ascii("ID3"), {major, 0, 0}, synchsafe(size.value_or(uint32_t(frames.size()))), frames});
}

// USLT: encoding, language, descriptor and its end, the lyrics.
Bytes uslt(uint8_t encoding, const Bytes& descriptorAndLyrics)
{
    return cat({{encoding}, ascii("eng"), descriptorAndLyrics});
}

// Stands behind a tag to show that reading stops at the tag's end, and in front of a frame to show
// that a USLT without a tag header is not found.
const Bytes kSong = ascii("\xFF\xFB\x90\x64 audio follows");

// Empty lyrics are the expected answer for every case that finds none; there is no separate error
// result.
struct LyricsCase {
    const char* name;
    Bytes data;
    std::u16string lyrics;
};

// GoogleTest finds this by argument type and prints the case's name in a failure instead of a dump
// of its bytes.
void PrintTo(const LyricsCase& c, std::ostream* os)
{
    *os << c.name;
}

class Lyrics : public ::testing::TestWithParam<LyricsCase> {};

TEST_P(Lyrics, FromTheFirstUsltFrame)
{
    EXPECT_EQ(Id3Tag::lyrics(GetParam().data), GetParam().lyrics);
}

// Serves as a frame to step over before USLT and as the whole content of a tag without lyrics.
const Bytes kTitle = frame(3, "TIT2", cat({{0}, ascii("Song")}));

// In "frame cut by the tag" the tag size is 20: ten bytes of frame header and ten of content.
// Encoding, language and the descriptor's end take 1 + 3 + 1 of those, which leaves five for "Long
// ". In "frame cut by the data" both sizes reach past the buffer, so its end is the limit. The 20
// zeros read as two empty frames, so the search goes on behind them. In the oversize case TIT2
// claims 1048576 bytes, and the search must not resume inside it.
INSTANTIATE_TEST_SUITE_P(Tags, Lyrics,
    ::testing::Values(LyricsCase{"v2.3 encoding 0",
                          cat({tag(3, frame(3, "USLT", uslt(0, ascii("\0One\nTwo\n"s)))), kSong}), u"One\nTwo\n"},
        LyricsCase{"v2.3 encoding 0 after another frame and its descriptor",
            cat({tag(3, cat({kTitle, frame(3, "USLT", uslt(0, ascii("Words\0La\nLa\n\0junk"s)))})), kSong}),
            u"La\nLa\n"},
        LyricsCase{"encoding 0 that is not UTF-8 is ISO-8859-1",
            tag(3, frame(3, "USLT", uslt(0, {0, 'C', 0xE9, '\n'}))), u"C\u00E9\n"},
        LyricsCase{"encoding 0 in UTF-8", tag(3, frame(3, "USLT", uslt(0, {0, 'C', 0xC3, 0xA9, '\n'}))), u"C\u00E9\n"},
        LyricsCase{"v2.4 UTF-16 little-endian",
            tag(4, frame(4, "USLT", uslt(1, cat({utf16(u"", false), {0, 0}, utf16(u"Un\nDeux\n", false)})))),
            u"Un\nDeux\n"},
        LyricsCase{"v2.4 UTF-16 big-endian",
            tag(4, frame(4, "USLT", uslt(1, cat({utf16(u"", true), {0, 0}, utf16(u"\u00C9t\u00E9\n", true)})))),
            u"\u00C9t\u00E9\n"},
        LyricsCase{"v2.3 UTF-16 with a descriptor",
            tag(3, frame(3, "USLT", uslt(1, cat({utf16(u"desc", false), {0, 0}, utf16(u"A\nB\n", false)})))),
            u"A\nB\n"},
        LyricsCase{"UTF-16 lyrics without their own mark take the descriptor's",
            tag(4, frame(4, "USLT", uslt(1, cat({utf16(u"", true), {0, 0}, utf16(u"Hi\n", true, false)})))), u"Hi\n"},
        LyricsCase{"UTF-16 ends at a zero unit",
            tag(4, frame(4, "USLT", uslt(1, cat({utf16(u"", false), {0, 0}, utf16(u"Yes\n", false), {0, 0, 'x', 0}})))),
            u"Yes\n"},
        LyricsCase{"UTF-8 encoding gives none", tag(4, frame(4, "USLT", uslt(3, ascii("\0La\n"s)))), u""},
        LyricsCase{"a descriptor without its end gives none", tag(3, frame(3, "USLT", uslt(0, ascii("endless")))), u""},
        LyricsCase{"no tag", cat({kSong, frame(3, "USLT", uslt(0, ascii("\0La\n"s)))}), u""},
        LyricsCase{"no USLT frame", tag(3, kTitle), u""},
        // A frame the tag's size cuts short gives what lies within the tag.
        LyricsCase{"frame cut by the tag", tag(3, frame(3, "USLT", uslt(0, ascii("\0Long line\n"s)), 4000), 10 + 10),
            u"Long "},
        LyricsCase{"frame cut by the data", tag(3, frame(3, "USLT", uslt(0, ascii("\0Cut\n"s)), 100000), 200000),
            u"Cut\n"},
        // A frame larger than the tag hides what seems to follow it.
        LyricsCase{"oversize frame before",
            cat({tag(3, cat({frame(3, "TIT2", {0}, 1 << 20), frame(3, "USLT", uslt(0, ascii("\0La\n"s)))}))}), u""},
        // 0x00000101 is 257 bytes in v2.3 and 129 in v2.4: only v2.4 reaches the next frame.
        LyricsCase{"v2.4 frame sizes are synchsafe",
            tag(4, cat({frame(4, "TXXX", Bytes(129, 'x')), frame(4, "USLT", uslt(0, ascii("\0Sync\n"s)))})), u"Sync\n"},
        LyricsCase{"v2.3 frame sizes are plain",
            tag(3, cat({frame(3, "TXXX", Bytes(257, 'x')), frame(3, "USLT", uslt(0, ascii("\0Plain\n"s)))})),
            u"Plain\n"},
        // Zeros read as frames of no content, ten bytes each.
        LyricsCase{"zeros before the frame", tag(3, cat({Bytes(20, 0), frame(3, "USLT", uslt(0, ascii("\0La\n"s)))})),
            u"La\n"},
        LyricsCase{"a tag shorter than its header", ascii("ID3\x03"), u""}));

// An empty picture means that none is found.
struct PictureCase {
    const char* name;
    Bytes data;
    Bytes picture;
};

void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.name;
}

class Pictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Pictures, FromTheFirstApicFrame)
{
    // The span owns nothing, so its bytes are copied into a vector, which can be compared with the
    // expected one.
    std::span<const uint8_t> got = Id3Tag::picture(GetParam().data);
    EXPECT_EQ(Bytes(got.begin(), got.end()), GetParam().picture);
}

// Sixteen bytes without a zero among them, so the plain literal is kept whole. It has to be
// defined before kApic, because these constants are initialised in the order they are written.
const Bytes kPng = ascii("\x89PNG\r\n\x1A\n picture");
// The content runs: encoding, MIME type and its zero, picture type, description and its end, then
// the picture. The description here is empty, so its end follows the type byte directly.
const Bytes kApic = tag(3, frame(3, "APIC", cat({{0}, ascii("image/png\0"s), {3}, {0}, kPng})));

// The two 64-character cases do have a zero, but only after 70 and 80 characters, so the search
// for it must give up earlier and return nothing. "cut by the data" removes three bytes while the
// size fields still claim them, and the picture comes back with 13 of its 16 bytes. A UTF-16
// description ends at two zero bytes, the others at one.
INSTANTIATE_TEST_SUITE_P(Tags, Pictures,
    ::testing::Values(PictureCase{"v2.3 encoding 0",
                          tag(3, frame(3, "APIC", cat({{0}, ascii("image/png\0"s), {3}, ascii("Cover\0"s), kPng}))),
                          kPng},
        PictureCase{"v2.4 UTF-16 description",
            tag(4, frame(4, "APIC", cat({{1}, ascii("image/png\0"s), {3}, utf16(u"Front", false), {0, 0}, kPng}))),
            kPng},
        PictureCase{"empty description", tag(4, frame(4, "APIC", cat({{0}, ascii("image/jpeg\0"s), {0}, {0}, kPng}))),
            kPng},
        PictureCase{"a MIME type without its end in 64 characters",
            tag(3, frame(3, "APIC", cat({{0}, Bytes(70, 'm'), {0}, {3}, {0}, kPng}))), Bytes{}},
        PictureCase{"a description without its end in 64 characters",
            tag(3, frame(3, "APIC", cat({{0}, ascii("image/png\0"s), {3}, Bytes(80, 'd'), {0}, kPng}))), Bytes{}},
        PictureCase{"cut by the data", Bytes(kApic.begin(), kApic.end() - 3), Bytes(kPng.begin(), kPng.end() - 3)},
        PictureCase{"a frame that ends in its MIME type", tag(3, frame(3, "APIC", cat({{0}, ascii("image/png")}))),
            Bytes{}}));

// The inverse of synchsafe above: the low seven bits of each byte are joined into 28 bits.
// 0x00000101 gives 1 * 128 + 1 = 129. 0x7F7F7F7F and 0xFFFFFFFF give the same largest value,
// 268435455, because they differ only in the dropped bits.
TEST(Id3Tag, SynchsafeIntegersDropTheTopBitOfEachByte)
{
    EXPECT_EQ(Id3Tag::mp3BitShredder(0x00000000), 0u);
    EXPECT_EQ(Id3Tag::mp3BitShredder(0x0000007F), 127u);
    EXPECT_EQ(Id3Tag::mp3BitShredder(0x00000100), 128u);
    EXPECT_EQ(Id3Tag::mp3BitShredder(0x00000101), 129u);
    EXPECT_EQ(Id3Tag::mp3BitShredder(0x7F7F7F7F), (1u << 28) - 1);
    EXPECT_EQ(Id3Tag::mp3BitShredder(0xFFFFFFFF), (1u << 28) - 1);
}

} // namespace
