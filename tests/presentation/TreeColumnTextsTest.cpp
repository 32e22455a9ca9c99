/*
 * Checks the texts of the tree's date, size and name columns and the rule that finds an extension,
 * mostly with tables of inputs and exact results. A null QString and an empty one are kept apart:
 * null means that a cell shows nothing or a name has no extension. The last extension test also
 * checks what an item takes over from its node.
 */
#include "InUtc.h"
#include "NewDirViewHelper.h"
#include "ShownTree.h"
#include "TreeColumnTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DateCase {
    const char* what;
    uint32_t value;
    uint8_t isFATEntry;
    const char* text; // null: the cell shows nothing
};

// InUtc brings the gtest base class, so only the parameter interface is added here; TestWithParam
// would bring in a second copy of that base.
class DateTexts : public InUtc, public ::testing::WithParamInterface<DateCase> {};

// Nothing is checked here, so the table can pack dates that do not exist. Month 13, hour 24 and
// minute 60 still fit the FAT bit fields, and the seconds are even because FAT stores them in
// steps of two.
uint32_t fat(int year, int month, int day, int hour, int minute, int seconds)
{
    return ShownTree::fatValue(year, month, day, hour, minute, seconds);
}

} // namespace

TEST_P(DateTexts, ShowTheValueAsItsFileSystemStoresIt)
{
    const DateCase& c = GetParam();
    QString text = TreeColumnTexts::dateText(c.value, c.isFATEntry);
    if (!c.text)
        EXPECT_TRUE(text.isNull()) << text.toStdString();
    else
        EXPECT_EQ(text.toStdString(), c.text);
}

// Zero gives a dash with spaces for both kinds, while an impossible FAT date gives a bare dash. In
// "fat time without date" the year 1980 is stored as 0, so the date half is zero but the whole
// value is not, and the bare dash is expected. HFS values count seconds from 1904 and print
// padded; FAT fields print without padding.
INSTANTIATE_TEST_SUITE_P(Dates, DateTexts,
    ::testing::Values(DateCase{"hfs zero", 0, 0, " - "}, DateCase{"fat zero", 0, 1, " - "},
        DateCase{"hfs epoch plus one", 1, 0, "1904-01-01 00:00:01"},
        DateCase{"hfs 2009", 3319279509u, 0, "2009-03-07 14:05:09"},
        DateCase{"hfs last", 0xFFFFFFFFu, 0, "2040-02-06 06:28:15"},
        DateCase{"fat plain", fat(2007, 3, 9, 8, 5, 10), 1, "2007-3-9 8:5:10"},
        DateCase{"fat half past midnight", fat(2007, 3, 9, 0, 30, 0), 1, "2007-3-9 0:30:0"},
        DateCase{"fat full hour", fat(2007, 3, 9, 8, 0, 0), 1, "2007-3-9 8:0:0"},
        DateCase{"fat 1980", fat(1980, 1, 1, 12, 0, 0), 1, "1980-1-1 12:0:0"},
        DateCase{"fat last minute", fat(2107, 12, 31, 23, 59, 58), 1, "2107-12-31 23:59:58"},
        DateCase{"fat month 13", fat(2007, 13, 9, 8, 5, 10), 1, "-"},
        DateCase{"fat month 0", fat(2007, 0, 9, 8, 5, 10), 1, "-"},
        DateCase{"fat day 0", fat(2007, 3, 0, 8, 5, 10), 1, "-"},
        DateCase{"fat hour 24", fat(2007, 3, 9, 24, 5, 10), 1, "-"},
        DateCase{"fat minute 60", fat(2007, 3, 9, 8, 60, 10), 1, "-"},
        DateCase{"fat time without date", fat(1980, 0, 0, 8, 5, 10), 1, "-"},
        DateCase{"neither kind", 12345, 2, nullptr}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in a test name, so the spaces are
        // replaced.
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(SizeTexts, FollowTheSizeRuleInSinglePrecision)
{
    // Zero has a text of its own. The unit is chosen before rounding, so 999999 stays at 1000.00
    // KB and 1000000 becomes 1.00 MB, and nothing goes beyond GB.
    const std::pair<uint64_t, const char*> cases[] = {{0, "0 KB"}, {1, "0.00 KB"}, {999, "1.00 KB"},
        {999999, "1000.00 KB"}, {1000000, "1.00 MB"}, {1500000, "1.50 MB"}, {999999999, "1000.00 MB"},
        {1000000000, "1.00 GB"}, {2000000000000ull, "2000.00 GB"},
        // where a division in double precision would round the other way
        {1065, "1.07 KB"}, {1135, "1.13 KB"}};
    for (auto [bytes, text] : cases)
        EXPECT_EQ(TreeColumnTexts::sizeText(bytes).toStdString(), text) << bytes;
}

TEST(ExtensionRule, TakesTheTextAfterTheLastDot)
{
    // A name without a dot is its own extension, a leading dot counts like any other, and a dot at
    // the end gives null.
    const std::pair<const char*, const char*> cases[] = {{"photo.final.JPG", "JPG"}, {"IMG_0001.JPG", "JPG"},
        {"README", "README"}, {"Makefile", "Makefile"}, {"notes.", nullptr}, {".hidden", "hidden"},
        {"archive.tar.gz", "gz"}, {"", nullptr}, {"a..b", "b"}, {"Letter.rtfd", "rtfd"}};
    for (auto [name, extension] : cases) {
        QString got = NewDirViewHelper::extensionOf(QString::fromUtf8(name));
        if (!extension)
            EXPECT_TRUE(got.isNull()) << name << " gave " << got.toStdString();
        else
            EXPECT_EQ(got.toStdString(), extension) << name;
    }
}

TEST(ExtensionRule, IsCachedOnTheItemFromTheNodesName)
{
    ShownTree tree;
    EXPECT_EQ(tree.img1->viewHelper->fileName(), QStringLiteral("IMG_0001.JPG"));
    EXPECT_EQ(tree.img1->viewHelper->extension(), QStringLiteral("JPG"));
    EXPECT_EQ(tree.readme->viewHelper->extension(), QStringLiteral("README"));
    EXPECT_TRUE(tree.notes->viewHelper->extension().isNull());
    NewDirViewHelper folder(tree.empty, true);
    EXPECT_TRUE(folder.fileName().isEmpty()) << "an extension folder is named by its maker";
    EXPECT_TRUE(folder.appendChildrenArrayCount());
    EXPECT_EQ(tree.empty->viewHelper, &folder) << "the newest item is the node's";
}

TEST(NameTexts, CarryTheCountOfAnExtensionFolder)
{
    // A name containing %1 must not be treated as a format: a chained QString::arg would put the
    // count into it.
    EXPECT_EQ(TreeColumnTexts::nameText(QStringLiteral("JPG"), true, 12), QStringLiteral("JPG [12]"));
    EXPECT_EQ(TreeColumnTexts::nameText(QStringLiteral("JPG"), false, 12), QStringLiteral("JPG"));
    EXPECT_EQ(TreeColumnTexts::nameText(QStringLiteral("100%1 %2"), true, 3), QStringLiteral("100%1 %2 [3]"))
        << "a name read from a disk is taken as it is";
}
