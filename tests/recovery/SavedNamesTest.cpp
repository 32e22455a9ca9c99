// The names saving gives nodes: one path component, never "." or "..", never empty, within
// the target's limit, and the "_" rule for names that are taken.
#include "SavedNames.h"
#include "Utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row: a stored name, the two properties of the target it is mapped for, and the UTF-8
// bytes expected. The text in what is printed on failure and also becomes the test's name, so it
// must stay unique once everything but letters and digits has turned into "_".
struct Mapping {
    const char* what;
    std::u16string name;
    bool canSaveSlashes;
    bool restricted;
    std::string saved;
};

void PrintTo(const Mapping& m, std::ostream* os)
{
    *os << m.what;
}

class SavedNamesMapping : public ::testing::TestWithParam<Mapping> {};

TEST_P(SavedNamesMapping, GivesOneHarmlessComponent)
{
    const Mapping& m = GetParam();
    EXPECT_EQ(SavedNames::mapped(m.name, {m.canSaveSlashes, m.restricted, 255}), m.saved);
}

// The length is given because a string built from the pointer alone would end at the NUL, leaving
// just "a".
const std::u16string withNul(u"a\0b.txt", 7);

// Replacement is one for one, so "//" gives "__". "..." passes unchanged because only the exact
// names "." and ".." have a meaning in a path. An unpaired surrogate has no UTF-8 form and comes
// out as U+FFFD, the bytes EF BF BD.
INSTANTIATE_TEST_SUITE_P(Names, SavedNamesMapping,
    ::testing::Values(Mapping{"plain", u"IMG_0001.JPG", false, false, "IMG_0001.JPG"},
        Mapping{"slash on HFS+", u"a/b.jpg", true, false, "a:b.jpg"},
        Mapping{"slash elsewhere", u"a/b.jpg", false, false, "a_b.jpg"},
        Mapping{"slashes only", u"//", false, false, "__"}, Mapping{"dot", u".", false, false, "_."},
        Mapping{"dot dot", u"..", true, false, "_.."}, Mapping{"three dots stay", u"...", false, false, "..."},
        Mapping{"empty", u"", false, false, "Untitled"}, Mapping{"NUL", withNul, false, false, "a_b.txt"},
        Mapping{"colon stays on native targets", u"a:b", false, false, "a:b"},
        Mapping{"FAT rejects", u"a\\b:c*d?e\"f<g>h|i\tj", false, true, "a_b_c_d_e_f_g_h_i_j"},
        Mapping{"FAT slash", u"x/y", false, true, "x_y"},
        Mapping{"unicode kept", u"\u65e5\u672c \u00fcber", false, true, "\u65e5\u672c \u00fcber"},
        Mapping{"unpaired surrogate", std::u16string(u"a") + char16_t(0xD800), false, false, "a\xEF\xBF\xBD"}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(SavedNames, TakenNamesGetUnderscoresBeforeTheLastDot)
{
    EXPECT_EQ(SavedNames::candidate("a.jpg", 0, 255), "a.jpg");
    EXPECT_EQ(SavedNames::candidate("a.jpg", 1, 255), "a_.jpg");
    EXPECT_EQ(SavedNames::candidate("a.jpg", 2, 255), "a__.jpg");
    EXPECT_EQ(SavedNames::candidate("x.tar.gz", 1, 255), "x.tar_.gz");
    EXPECT_EQ(SavedNames::candidate("README", 1, 255), "README_");
    EXPECT_EQ(SavedNames::candidate(".profile", 1, 255), "_.profile");
    // The attempt comes from the constant but the 33 expected below is a literal, so changing
    // kMostUnderscores means changing that string too.
    EXPECT_EQ(SavedNames::candidate("a.jpg", SavedNames::kMostUnderscores, 255),
        "a" + std::string(SavedNames::kMostUnderscores, '_') + ".jpg");
    EXPECT_EQ(SavedNames::candidate("a.jpg", SavedNames::kMostUnderscores + 1, 255), "a_33.jpg");
}

TEST(SavedNames, LongNamesAreCutAtACharacterKeepingTheExtension)
{
    // 255 units: fits a 255-byte limit in ASCII, not in two-byte characters.
    std::string ascii = std::string(251, 'x') + ".jpg";
    EXPECT_EQ(SavedNames::candidate(ascii, 0, 255), ascii);
    // The name already fills the limit, so the underscore costs one x: 250 + 1 + 4 = 255.
    std::string taken = SavedNames::candidate(ascii, 1, 255);
    EXPECT_EQ(taken, std::string(250, 'x') + "_.jpg");

    std::string wide = SavedNames::mapped(std::u16string(251, u'\u00e9') + u".jpg", {});
    ASSERT_EQ(wide.size(), 506u);
    // The extension leaves 251 bytes, which hold 125 two-byte characters; half of the next would
    // fit, so the result stops at 254 bytes.
    std::string cut = SavedNames::candidate(wide, 0, 255);
    EXPECT_LE(cut.size(), 255u);
    EXPECT_EQ(cut.substr(cut.size() - 4), ".jpg");
    EXPECT_TRUE(Utf16::fromValidUtf8(cut)) << "no character is split";
    EXPECT_EQ(cut, [] {
        std::string e;
        for (int i = 0; i < 125; ++i)
            e += "\u00e9";
        return e + ".jpg";
    }());
    // A second attempt equal to the first would run into the same taken name again.
    EXPECT_NE(SavedNames::candidate(wide, 1, 255), cut);

    // An "extension" that takes most of the room is cut with the rest.
    std::string longTail = "a." + std::string(300, 'z');
    EXPECT_EQ(SavedNames::candidate(longTail, 0, 255), longTail.substr(0, 255));
    // With no extension kept apart, the underscores go at the very end: 253 + 2 = 255.
    EXPECT_EQ(SavedNames::candidate(longTail, 2, 255), longTail.substr(0, 253) + "__");
    EXPECT_EQ(SavedNames::candidate("abc", 20, 8), "") << "nothing fits";
}

} // namespace
