/*
 * Tests the parser of the signature table and the rules its rows must keep, with small tables
 * written as text. A helper joins the lines, parses them, runs the checks if parsing found
 * nothing, and returns each fault as a message with file name and line. One sound table must give
 * no message. Each bad case changes a copy of it in one place and must give exactly one, so the
 * content and line numbers of the sound table are what the expected messages rest on.
 */
#include "SigTable.h"
#include "SigTableChecks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Lines = std::vector<std::string>;

// A sound table; each case breaks one row of it.
Lines soundTable()
{
    return {
        "# category | name | extension | offset | header | MB | photo | validator | catalogues",
        "Documents | PDF Document    | pdf | 0 | 25 50 44 46             | 100  | -     | 24 | FR AL",
        "Documents | Rich Text       | rtf | 0 | 7B 5C 72 74 66          | 20   | -     | 25 | FR AL",
        "Images    | JPEG Image      | jpg | 0 | FF D8 FF                | 20   | photo | 3  | FR PR AL",
        "Images    | TIFF Image      | tif | 0 | 49 49 2A 00             | 100  | photo | 5  | FR PR AL",
        "Images    | Sony ARW        | arw | 0 | 49 49 2A 00 08 00 00 00 | 100  | photo | 10 | FR PR AL",
        "Images    | Sony SR2        | sr2 | 0 | 49 49 2A 00             | 100  | photo | -  | PR AL",
        "Images    | Panasonic RAW   | raw | 0 | 49 49 55 00             | 100  | photo | -  | PR AL",
        "Images    | Leica RAW       | raw | 0 | 49 49 55 00             | 100  | photo | -  | PR AL",
        "Audio     | MP3 Audio       | mp3 | 0 | 49 44                   | 50   | photo | 16 | FR PR AL",
        "Video     | QuickTime Movie | mov | 4 | 66 74 79 70 71 74 20 20 | 4095 | photo | 15 | FR PR AL",
        "Video     | MPEG-4 Video    | mp4 | 4 | 66 74 79 70             | 4095 | photo | 17 | FR PR AL",
        "Video     | 3GPP Video      | 3gp | 4 | 66 74 79 70 33 67 70    | 1024 | photo | 26 | FR PR AL",
    };
}

// Returns the messages in the order they were found, with "t.txt" standing in for the path, and an
// empty list for a sound table.
std::vector<std::string> faults(const Lines& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    SigTable::ParseResult parsed = SigTable::parse(text);
    std::vector<SigTableError> errors = parsed.errors;
    // The checks compare rows with each other and run only when every row was parsed. A row that
    // cannot be read is thus reported alone, without further faults that follow from its absence.
    if (errors.empty())
        errors = SigTableChecks::allErrors(parsed.rows);
    std::vector<std::string> described;
    for (const auto& error : errors)
        described.push_back(error.describe("t.txt"));
    return described;
}

TEST(SigTableChecksTest, ASoundTablePasses)
{
    // Two "raw" photo types that differ by name, a longer TIFF header after TIFF (whose
    // validator leaves Sony's files alone), 3GPP after MP4 (which leaves "3g" brands alone).
    EXPECT_THAT(faults(soundTable()), ::testing::IsEmpty());
}

TEST(SigTableChecksTest, ReadsTheRowsAsWritten)
{
    SigTable::ParseResult parsed = SigTable::parse(
        "\n# comment\n  Video | QuickTime Movie | mov | 4 | 66747970 71742020 | 4095 | photo | 15 | FR AL\n");
    ASSERT_THAT(parsed.errors, ::testing::IsEmpty());
    ASSERT_EQ(parsed.rows.size(), 1u);
    const SigTableRow& row = parsed.rows[0];
    EXPECT_EQ(row.line, 3);
    EXPECT_EQ(row.category, "Video");
    EXPECT_EQ(row.software, "QuickTime Movie");
    EXPECT_EQ(row.extension, "mov");
    EXPECT_EQ(row.offset, 4u);
    // The first byte of the header is the highest of the number, so 66 74 ... 20 20 reads as
    // 0x6674...2020.
    EXPECT_EQ(row.headerValue(), 0x6674797071742020ull);
    EXPECT_EQ(row.defaultSize, 4095u);
    EXPECT_TRUE(row.photo);
    EXPECT_EQ(row.validator, 15u);
    // The row lists FR and AL but not PR, which fixes how the three short names map to the goals.
    EXPECT_TRUE(row.holdsIn(SigCatalogueGoal::Files));
    EXPECT_FALSE(row.holdsIn(SigCatalogueGoal::Photos));
    EXPECT_TRUE(row.holdsIn(SigCatalogueGoal::PartitionsAndDrives));
}

// One way to spoil the sound table. The name becomes part of the test's name, so it must be unique
// and made of letters, digits and underscores, and breakIt may replace, swap or add lines.
struct BadRow {
    const char* name;
    std::function<void(Lines&)> breakIt;
    const char* fault; // the whole report of the one fault
    friend void PrintTo(const BadRow& c, std::ostream* os) { *os << c.name; }
};

void append(Lines& lines, const char* row)
{
    lines.push_back(row);
}

class SigTableBadRowTest : public ::testing::TestWithParam<BadRow> {};

INSTANTIATE_TEST_SUITE_P(Faults, SigTableBadRowTest,
    ::testing::Values(
        BadRow{"HeaderOfNineBytes",
            [](Lines& l) { l[3] = "Images | JPEG Image | jpg | 0 | FF D8 FF E0 00 10 4A 46 49 | 20 | photo | 3 | FR PR AL"; },
            "t.txt:4: \"JPEG Image\": header has 9 bytes; a header has 1 to 8"},
        BadRow{"NoHeader",
            [](Lines& l) { append(l, "Archives | ZIP Archive | zip | 0 |  | 500 | - | 21 | FR"); },
            "t.txt:14: \"ZIP Archive\": header has 0 bytes; a header has 1 to 8"},
        BadRow{"OffsetAbove1024",
            [](Lines& l) { append(l, "Archives | ZIP Archive | zip | 1025 | 50 4B 03 04 | 500 | - | 21 | FR"); },
            "t.txt:14: \"ZIP Archive\": offset 1025 is above 1024"},
        BadRow{"SizeZero",
            [](Lines& l) { append(l, "Archives | ZIP Archive | zip | 0 | 50 4B 03 04 | 0 | - | 21 | FR"); },
            "t.txt:14: \"ZIP Archive\": maximum size 0 MB is outside 1 to 4095"},
        BadRow{"SizeAbove4095",
            [](Lines& l) { append(l, "Archives | ZIP Archive | zip | 0 | 50 4B 03 04 | 4096 | - | 21 | FR"); },
            "t.txt:14: \"ZIP Archive\": maximum size 4096 MB is outside 1 to 4095"},
        BadRow{"ExtensionTwiceInACatalogue",
            [](Lines& l) { append(l, "Archives | PDF Again | pdf | 0 | 50 4B 03 04 | 500 | - | 21 | AL"); },
            "t.txt:14: \"PDF Again\": extension \"pdf\" is already that of line 2 (\"PDF Document\") in Sig_AL"},
        BadRow{"PhotoAndLookedUpTypeShareAnExtension",
            [](Lines& l) { append(l, "Images | Other JPEG | jpg | 0 | FF D8 FE | 20 | - | 3 | AL"); },
            "t.txt:14: \"Other JPEG\": extension \"jpg\" is already that of line 4 (\"JPEG Image\") in Sig_AL"},
        BadRow{"ARawTypeOfTheSameValidatorTwice",
            [](Lines& l) { append(l, "Images | Leica RAW Again | raw | 0 | 49 49 55 01 | 100 | photo | - | PR"); },
            "t.txt:14: \"Leica RAW Again\": extension \"raw\" is already that of line 9 (\"Leica RAW\") in Sig_PR"},
        BadRow{"HeaderAndOffsetTwice",
            [](Lines& l) { append(l, "Archives | Fake PDF | fpd | 0 | 25 50 44 46 | 500 | - | 21 | FR"); },
            "t.txt:14: \"Fake PDF\": header and offset are already those of line 2 (\"PDF Document\") in Sig_FR"},
        BadRow{"ExtensionWithADot",
            [](Lines& l) { append(l, "Archives | ZIP Archive | .zip | 0 | 50 4B 03 04 | 500 | - | 21 | FR"); },
            "t.txt:14: \"ZIP Archive\": extension \".zip\" must be given without a leading dot"},
        BadRow{"CodeWithoutValidator",
            [](Lines& l) { append(l, "Archives | ZIP Archive | zip | 0 | 50 4B 03 04 | 500 | - | 22 | FR"); },
            "t.txt:14: \"ZIP Archive\": validator code 22 names no validator"},
        BadRow{"PhotoTypeNoValidatorSelects",
            [](Lines& l) { append(l, "Images | Sony SRF | srf | 0 | 49 49 2A 00 | 100 | photo | - | PR"); },
            "t.txt:14: \"Sony SRF\": is a photo type, but the photo method selects no validator by extension "
            "\"srf\" (and, for \"raw\", a name beginning \"Leica\" or \"Panasonic\")"},
        BadRow{"PhotoOnlyTypeInTheFilesCatalogue",
            [](Lines& l) { l[6] = "Images | Sony SR2 | sr2 | 0 | 49 49 2A 00 | 100 | photo | - | FR PR"; },
            "t.txt:7: \"Sony SR2\": Sig_FR looks every type up by header and needs a validator code for it"},
        BadRow{"Mp4BeforeQuickTime",
            [](Lines& l) { std::swap(l[10], l[11]); },
            "t.txt:12: \"QuickTime Movie\": must come before line 11 (\"MPEG-4 Video\") in Sig_FR: the types at "
            "offset 4 with 4 header bytes are asked first, and line 11 (\"MPEG-4 Video\") would claim its files"},
        BadRow{"Mp3ByFrameSync",
            [](Lines& l) { l[9] = "Audio | MP3 Audio | mp3 | 0 | FF FB | 50 | photo | 16 | FR"; },
            "t.txt:10: \"MP3 Audio\": the MP3 type must be looked up by \"ID\" (49 44) at offset 0 with extension "
            "\"mp3\" in Sig_FR"},
        BadRow{"RtfOutsideDocuments",
            [](Lines& l) { l[2] = "Texts | Rich Text | rtf | 0 | 7B 5C 72 74 66 | 20 | - | 25 | AL"; },
            "t.txt:3: \"Rich Text\": \"rtf\" must lie in \"Documents\" of a catalogue with \"Images\" in Sig_AL"},
        BadRow{"EightFields",
            [](Lines& l) { append(l, "Archives | ZIP Archive | zip | 0 | 50 4B 03 04 | 500 | - | FR"); },
            "t.txt:14: \"ZIP Archive\": has 8 fields separated by \"|\"; a row has 9"},
        BadRow{"HeaderNotHex",
            [](Lines& l) { append(l, "Archives | ZIP Archive | zip | 0 | 50 4G | 500 | - | 21 | FR"); },
            "t.txt:14: \"ZIP Archive\": header \"50 4G\" is not hexadecimal bytes"},
        BadRow{"UnknownCatalogue",
            [](Lines& l) { append(l, "Archives | ZIP Archive | zip | 0 | 50 4B 03 04 | 500 | - | 21 | FR XX"); },
            "t.txt:14: \"ZIP Archive\": catalogue \"XX\" is none of FR, PR, AL"}),
    [](const auto& info) { return info.param.name; });

TEST_P(SigTableBadRowTest, IsTheOneFaultAndNamesItsRow)
{
    // A fresh copy for each case, so the cases do not affect one another.
    Lines lines = soundTable();
    GetParam().breakIt(lines);
    // ElementsAre with one element demands a list of exactly one message with exactly this text. A
    // second fault caused by the same change fails the case too.
    EXPECT_THAT(faults(lines), ::testing::ElementsAre(GetParam().fault));
}

} // namespace
