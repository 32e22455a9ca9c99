// The preview's choices without a window: the kind of a file, the text of its first block
// and the lyrics shown two lines at a time.
#include "LyricsScroll.h"
#include "PreviewKind.h"
#include "PreviewText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct KindCase {
    const char* extension;
    uint64_t size;
    PreviewKind::Kind kind;
};

// GoogleTest finds this overload through the argument's namespace and uses it to describe a
// failing case, in place of a dump of the struct's bytes.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << '"' << c.extension << "\" of " << c.size << " bytes";
}

class Kinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kinds, ByExtensionAndSize)
{
    const std::set<std::string> images{"jpg", "jpeg", "png"};
    const std::set<std::string> movies{"mp3", "mov", "wav"};
    EXPECT_EQ(PreviewKind::choose(GetParam().extension, GetParam().size, images, movies), GetParam().kind);
}

// The size limit is exclusive: 49,999,999 bytes still give Image or Movie, 50,000,000 give Text.
// Upper and lower case are alike, and "jp" shows that the start of a listed extension is no match.
INSTANTIATE_TEST_SUITE_P(Files, Kinds,
    ::testing::Values(KindCase{"jpg", 49'999'999, PreviewKind::Image}, KindCase{"jpg", 50'000'000, PreviewKind::Text},
        KindCase{"JPG", 10, PreviewKind::Image}, KindCase{"Png", 0, PreviewKind::Image},
        KindCase{"mp3", 49'999'999, PreviewKind::Movie}, KindCase{"MOV", 50'000'000, PreviewKind::Text},
        KindCase{"txt", 10, PreviewKind::Text}, KindCase{"", 10, PreviewKind::Text},
        KindCase{"notes", 10, PreviewKind::Text}, KindCase{"jp", 10, PreviewKind::Text}));

std::vector<uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

TEST(PreviewText, ShowsPrintableBytesAndDotsForTheRest)
{
    std::vector<uint8_t> block(512, 'x');
    const uint8_t head[] = {'H', 'i', 0, 9, 10, 31, 32, 126, 127, 200, 255, '!'};
    std::copy(std::begin(head), std::end(head), block.begin());
    // Bytes 32 to 126 come through as they are. So 0, 9, 10 and 31 turn into four dots, 32 and 126
    // stay a space and a tilde, and 127, 200 and 255 turn into three dots.
    EXPECT_EQ(PreviewText::printable(block, 12), "Hi.... ~...!");
}

TEST(PreviewText, EndsAtTheSizeOrBeforeTheBlocksLastByte)
{
    std::vector<uint8_t> block(512, 'a');
    EXPECT_EQ(PreviewText::printable(block, 10).size(), 10u) << "a 10-byte file shows 10 characters";
    EXPECT_EQ(PreviewText::printable(block, 511).size(), 511u);
    // The length is the smaller of the size and the block's length less one: min(512, 511) = 511.
    EXPECT_EQ(PreviewText::printable(block, 512).size(), 511u);
    EXPECT_EQ(PreviewText::printable(block, 1'000'000).size(), 511u);
    EXPECT_EQ(PreviewText::printable(block, 0), "");
    EXPECT_EQ(PreviewText::printable({}, 100), "");
    // Nine bytes under a size of 100 give eight characters: the line break becomes a dot and the
    // closing "c" is the block's last byte.
    EXPECT_EQ(PreviewText::printable(bytesOf("notes\nabc"), 100), "notes.ab");
}

std::vector<LyricsScroll::Step> allSteps(const std::u16string& text, double duration)
{
    // The third argument is the number of characters the duration is shared over, here the whole
    // text with any tail that is not shown.
    LyricsScroll scroll(text, duration, text.size());
    std::vector<LyricsScroll::Step> steps;
    while (std::optional<LyricsScroll::Step> step = scroll.next())
        steps.push_back(*step);
    return steps;
}

TEST(LyricsScroll, TwoLinesAtATimeEachForItsShareOfTheDuration)
{
    const std::u16string text = u"a\nbb\nccc\ndddd\ntail"; // 18 characters over 18 seconds
    std::vector<LyricsScroll::Step> steps = allSteps(text, 18);
    ASSERT_EQ(steps.size(), 2u) << "the text after the last line break is never shown";
    EXPECT_EQ(steps[0].text, u"a\nbb");
    // At one second a character, "a", the break and "bb" make 4. The break inside a pair is
    // counted, the one that ends the pair is not, so the steps take 4 + 8 of the 18 seconds.
    EXPECT_DOUBLE_EQ(steps[0].seconds, 4);
    EXPECT_EQ(steps[1].text, u"ccc\ndddd");
    EXPECT_DOUBLE_EQ(steps[1].seconds, 8);
}

TEST(LyricsScroll, ALastSingleLineAndTheBreaksOfOtherSystems)
{
    // A carriage return with a line feed is one break, a lone carriage return is one too, and a
    // pair is joined with a plain line feed.
    std::vector<LyricsScroll::Step> steps = allSteps(u"one\r\ntwo\rthree\n", 30);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].text, u"one\ntwo");
    EXPECT_EQ(steps[1].text, u"three");
    EXPECT_TRUE(allSteps(u"no line break", 10).empty());
    EXPECT_TRUE(allSteps(u"", 10).empty());
    // A character count of zero must give a step of zero seconds rather than a division by zero.
    LyricsScroll noCharacters(u"a\nb\n", 10, 0);
    EXPECT_DOUBLE_EQ(noCharacters.next()->seconds, 0);
}

} // namespace
