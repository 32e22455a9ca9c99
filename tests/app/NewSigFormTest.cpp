/*
 * Tests the checks on the form for a new file signature, and the text helpers behind header input.
 * A set of fields that passes is spoiled by each case in turn and handed to NewSigForm::check with
 * a catalogue of one known signature. One message comes back per check, so the cases that spoil
 * two fields at once pin down the order of the checks. The remaining tests read the entry built
 * from good fields and call the helpers directly.
 */
#include "NewSigForm.h"
#include "Sig.h"
#include "SigHeaderText.h"
#include "SigNode.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One category "Images" holding "JPEG Image" (FF D8 FF at offset 0).
SigCatalogue catalogue()
{
    auto images = std::make_shared<SigNode>();
    images->setFileTypeSigNode(SigNode::kCategoryNode);
    images->setCategory("Images");
    Sig sig;
    sig.setCategory("Images");
    sig.setSoftware("JPEG Image");
    sig.setExtension("jpg");
    sig.setHeader(0xFFD8FF);
    // The length is given beside the number because leading zero bytes do not show in it: 00 FF
    // and FF are both 0xFF. No offset is set, so the cases about a taken signature rely on a new
    // Sig starting at 0.
    sig.setHeaderLength(3);
    sig.setPreInstalled(true);
    auto jpeg = std::make_shared<SigNode>();
    jpeg->setFileTypeSigNode(SigNode::kFileTypeNode);
    jpeg->setCategory("Images");
    jpeg->setSig(&sig);
    jpeg->setParent(images);
    images->addChild(jpeg);
    return {images};
}

NewSigForm::Fields goodFields()
{
    // The values go by position, in the order the struct declares its members. Category, name and
    // header all differ from those in catalogue(), so a case fails only through what it edits.
    return {"Mine", "My Format", "myf", "4D 59 46 31", "0", "10"};
}

struct FormCase {
    // Also becomes the name of the generated test, so it has to be unique and hold only letters,
    // digits or underscores.
    const char* name;
    std::function<void(NewSigForm::Fields&)> edit;
    const char* message; // "" when every check passes
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }
};

class NewSigFormTest : public ::testing::TestWithParam<FormCase> {};

using F = NewSigForm::Fields;

// An empty offset is reported before an empty size, a missing or zero size before a leading dot,
// the dot before header ZZ, and nine header bytes before offset x. Header "4G 5" is not hex and,
// without its blank, also odd in length; the wrong digit is reported. Size 184467440737095516160
// is ten times 2^64, which wrapping 64-bit arithmetic would turn into 0, yet the range message is
// expected and not the one for zero.
INSTANTIATE_TEST_SUITE_P(Checks, NewSigFormTest,
    ::testing::Values(
        FormCase{"AllGood", [](F&) {}, ""},
        FormCase{"EverythingEmpty", [](F& f) { f = {}; }, "Category cannot be nil"},
        FormCase{"NoName", [](F& f) { f.software = f.extension = ""; }, "File Type Name cannot be nil"},
        FormCase{"NoExtension", [](F& f) { f.extension = f.header = ""; }, "Extension cannot be nil"},
        FormCase{"NoHeader", [](F& f) { f.header = f.offset = ""; }, "Signature cannot be nil"},
        FormCase{"HeaderOfBlanksOnly", [](F& f) { f.header = "   "; }, "Signature cannot be nil"},
        FormCase{"NoOffset", [](F& f) { f.offset = f.maximumSize = ""; }, "Offset cannot be nil"},
        FormCase{"SizeMissing", [](F& f) { f.maximumSize = ""; f.extension = ".x"; },
            "Maximum File Size to recover has to be in range of 1 to 50000."},
        FormCase{"SizeNotANumber", [](F& f) { f.maximumSize = "ten"; },
            "Maximum File Size to recover has to be in range of 1 to 50000."},
        FormCase{"SizeNotWhole", [](F& f) { f.maximumSize = "2.5"; },
            "Maximum File Size to recover has to be in range of 1 to 50000."},
        FormCase{"SizeAbove50000", [](F& f) { f.maximumSize = "50001"; },
            "Maximum File Size to recover has to be in range of 1 to 50000."},
        FormCase{"SizeFarAbove", [](F& f) { f.maximumSize = "184467440737095516160"; },
            "Maximum File Size to recover has to be in range of 1 to 50000."},
        FormCase{"SizeNegative", [](F& f) { f.maximumSize = "-5"; },
            "Maximum File Size to recover has to be in range of 1 to 50000."},
        FormCase{"SizeZero", [](F& f) { f.maximumSize = "0"; f.extension = ".x"; },
            "Maximum File Size to recover cannot be nil"},
        FormCase{"Size50000", [](F& f) { f.maximumSize = " 50000 "; }, ""},
        FormCase{"LeadingDot", [](F& f) { f.extension = ".jpg"; f.header = "ZZ"; },
            "Please remove dot \".\" from the beginning of the extension"},
        FormCase{"HeaderNotHex", [](F& f) { f.header = "4G 5"; },
            "Please enter correct signature: A-F, a-f, 0-9"},
        FormCase{"HeaderOdd", [](F& f) { f.header = "4"; }, "Incorrect signature: enter even number of characters"},
        FormCase{"HeaderOfNineBytes", [](F& f) { f.header = "112233445566778899"; f.offset = "x"; },
            "Incorrect signature: enter only a maximum of 8 bytes"},
        FormCase{"HeaderOfEightBytes", [](F& f) { f.header = "11 22 33 44 55 66 77 88"; }, ""},
        FormCase{"OffsetNegative", [](F& f) { f.offset = "-1"; }, "Please enter numeric value in offset"},
        FormCase{"Offset1024", [](F& f) { f.offset = "1024"; }, ""},
        FormCase{"Offset1025", [](F& f) { f.offset = "1025"; }, "Offset cannot be more then 1024"},
        FormCase{"OffsetHuge", [](F& f) { f.offset = "99999999999999999999999"; }, "Offset cannot be more then 1024"},
        FormCase{"NameTakenInItsCategory",
            [](F& f) {
                // With offset "0" left as it was, this clashes by name and by signature, and the
                // name is reported. The cases after it separate the two: the name alone under
                // "Mine" passes, the signature alone at offset 0 does not, and at offset 1 it
                // does.
                f.category = "Images";
                f.software = "JPEG Image";
                f.header = "FFD8FF";
            },
            "File Type \"JPEG Image\" under category \"Images\" already exists. Please enter different names"},
        FormCase{"NameTakenInAnotherCategory", [](F& f) { f.software = "JPEG Image"; }, ""},
        FormCase{"HeaderAndOffsetTaken", [](F& f) { f.header = "ff d8 ff"; },
            "This signature/offset pair already exists in file type \"JPEG Image\" under category \"Images\"."},
        FormCase{"SameHeaderAtAnotherOffset", [](F& f) { f.header = "FFD8FF"; f.offset = "1"; }, ""},
        FormCase{"UpperCaseExtensionAsTyped", [](F& f) { f.extension = "JPG"; }, ""}),
    [](const auto& info) { return info.param.name; });

TEST_P(NewSigFormTest, TheFirstFailedCheckSpeaks)
{
    // Built anew for each case, so no edit carries over into the next.
    NewSigForm::Fields fields = goodFields();
    GetParam().edit(fields);
    EXPECT_EQ(NewSigForm::check(fields, catalogue()).message, GetParam().message);
}

TEST(NewSigFormEntryTest, HeaderBytesWithOrWithoutSpacesGiveOneEntry)
{
    NewSigForm::Fields spaced = goodFields();
    spaced.header = "4D 59 46";
    // Offset and size both sit on their upper limits, which still pass.
    spaced.offset = "1024";
    spaced.maximumSize = "50000";
    NewSigForm::Fields joined = spaced;
    joined.header = "4d5946";
    for (const auto& fields : {spaced, joined}) {
        NewSigForm::Result result = NewSigForm::check(fields, catalogue());
        // Stops the test on failure, so the entry is read only after a check that passed.
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(result.entry.header, 0x4D5946u);
        EXPECT_EQ(result.entry.headerLength, 3);
        EXPECT_EQ(result.entry.offset, 1024);
        EXPECT_EQ(result.entry.userSize, 50000u);
    }
}

TEST(SigHeaderTextTest, ReadsBytePairsFromTheLeft)
{
    // The first pair ends up as the highest byte: 0x49 * 256 + 0x44 = 0x4944.
    EXPECT_EQ(SigHeaderText::getHeaderFromString("4944"), 0x4944u);
    EXPECT_EQ(SigHeaderText::getHeaderFromString("ff"), 0xFFu);
    EXPECT_EQ(SigHeaderText::getHeaderFromString("FfD8fF"), 0xFFD8FFu);
    EXPECT_EQ(SigHeaderText::getHeaderFromString("0011223344556677"), 0x0011223344556677ull);
    // A lone digit makes no pair and adds nothing.
    EXPECT_EQ(SigHeaderText::getHeaderFromString("F"), 0u);
    EXPECT_EQ(SigHeaderText::getHeaderFromString(""), 0u);
    // Wrong digits are not refused here, so a caller that cares has to ask stringIsHex first.
    EXPECT_EQ(SigHeaderText::getHeaderFromString("1G"), 0x10u) << "a character that is no digit counts as 0";
}

TEST(SigHeaderTextTest, CharacterTests)
{
    // Empty text passes both character tests, so emptiness needs a check of its own.
    EXPECT_TRUE(SigHeaderText::stringIsHex(""));
    EXPECT_TRUE(SigHeaderText::stringIsHex("09afAF"));
    EXPECT_FALSE(SigHeaderText::stringIsHex("0x"));
    // A blank is no hex digit: a header typed as "4D 59 46" must lose its blanks before this test.
    EXPECT_FALSE(SigHeaderText::stringIsHex("a b"));
    EXPECT_TRUE(SigHeaderText::stringIsNumeric(""));
    EXPECT_TRUE(SigHeaderText::stringIsNumeric("0123456789"));
    EXPECT_FALSE(SigHeaderText::stringIsNumeric("-1"));
    EXPECT_FALSE(SigHeaderText::stringIsNumeric("1a"));
}

} // namespace
