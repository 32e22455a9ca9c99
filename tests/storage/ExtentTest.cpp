/*
 * Checks that an Extent survives the keyed archiver with both 32-bit fields intact, and that
 * copies are independent. Real extents and forged records both go through roundTrip, which
 * archives a root value and reads it back, so the decoder meets good and bad input by the same
 * path.
 */
#include "Array.h"
#include "Extent.h"
#include "ForgedRecord.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// An archive that claims class "Extent" with whatever startBlock the test gives it.
Value forgedExtent(Value startBlock)
{
    // A nil startBlock leaves the key out altogether, and blockCount is not written in either
    // case.
    return std::make_shared<ForgedRecord>("Extent", [startBlock](KeyedArchiver& coder) {
        if (!startBlock.isNil())
            coder.encodeObject(startBlock, "startBlock");
    });
}

UnarchiveResult roundTrip(const Value& root)
{
    // The decoder needs the class name registered before it reads the data.
    Extent::registerArchiveClass();
    return KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(root));
}

TEST(Extent, ArchiveRoundTripKeepsAllThirtyTwoBits)
{
    const Extent extents[] = {{0, 0}, {1, 8}, {0x7FFFFFFF, 0x80000000}, {0xFFFFFFFF, 0xFFFFFFFE}};
    auto list = Array::make();
    for (const Extent& e : extents)
        list->addObject(std::make_shared<Extent>(e));
    UnarchiveResult result = roundTrip(list);
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.root.array()->count(), std::size(extents));
    for (size_t i = 0; i < std::size(extents); ++i) {
        auto decoded = result.root.array()->objectAtIndex(i).objectAs<Extent>();
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, extents[i]);
    }
}

TEST(Extent, ArchiveStoresThirtyTwoBitIntegersUnderTheirKeys)
{
    std::string xml = KeyedArchiver::archivedXMLWithRootObject(std::make_shared<Extent>(0xFFFFFFFF, 3));
    // Integers are stored signed, so 0xFFFFFFFF appears as -1 and must come back as 4294967295.
    EXPECT_TRUE(std::regex_search(xml, std::regex("<key>startBlock</key>\\s*<integer>-1</integer>"))) << xml;
    EXPECT_TRUE(std::regex_search(xml, std::regex("<key>blockCount</key>\\s*<integer>3</integer>"))) << xml;
    EXPECT_NE(xml.find("<string>Extent</string>"), std::string::npos);
}

TEST(Extent, MissingFieldsAreZeroAndAFieldOfAnotherKindRefuses)
{
    UnarchiveResult empty = roundTrip(forgedExtent(Value()));
    ASSERT_TRUE(empty.ok()) << empty.error;
    EXPECT_EQ(*empty.root.objectAs<Extent>(), Extent());

    UnarchiveResult text = roundTrip(forgedExtent(Value("12")));
    // A string is refused even when its text is a number, and no half-read root is handed out.
    EXPECT_FALSE(text.ok());
    EXPECT_TRUE(text.root.isNil());
}

TEST(Extent, CopiesFieldByField)
{
    Extent a(5, 9);
    Extent b = a;
    b.setBlockCount(10);
    EXPECT_EQ(a.blockCount, 9u);
    EXPECT_EQ(b.startBlock, 5u);
}

} // namespace
