// The reads by which saving and preview take a file's data: 8-block groups, the last extent's
// tail block by block, the one-extent cut, and nothing read past the size.
#include "ExtentReadPattern.h"
#include "TestTrees.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

using Read = ExtentReadPattern::Read;
using Extents = std::vector<std::pair<uint32_t, uint32_t>>;

struct PatternCase {
    const char* name;
    Extents extents;
    uint64_t fileSize;
    uint32_t sectorsPerBlock;
    std::vector<Read> reads; // 512-byte sectors, the file's blocks from sector 0
};

void PrintTo(const PatternCase& c, std::ostream* os)
{
    *os << c.name;
}

ExtentReadPattern::File fileOf(const Extents& extents, uint64_t size, uint32_t sectorsPerBlock, uint64_t first = 0)
{
    return {size, first, sectorsPerBlock, extents};
}

std::vector<Read> singles(uint64_t from, uint64_t count, uint64_t sectors = 1)
{
    std::vector<Read> out;
    for (uint64_t i = 0; i < count; ++i)
        out.push_back({from + i * sectors, sectors});
    return out;
}

std::vector<Read> join(std::vector<Read> a, const std::vector<Read>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Pattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Pattern, GivesTheReadsInOrder)
{
    const PatternCase& c = GetParam();
    EXPECT_EQ(ExtentReadPattern::reads(fileOf(c.extents, c.fileSize, c.sectorsPerBlock), 512), c.reads);
}

INSTANTIATE_TEST_SUITE_P(Files, Pattern,
    ::testing::Values(
        // A carved file: its one extent is read for the two blocks 1,000 bytes need.
        PatternCase{"one extent cut to its size", {{10, 100}}, 1000, 1, {{10, 1}, {11, 1}}},
        // Sixteen blocks in the last extent: one group, then the last group block by block.
        PatternCase{"last extent of a multiple of eight", {{0, 50}}, 16 * 512, 1, join({{0, 8}}, singles(8, 8))},
        PatternCase{"last extent of eight", {{4, 8}}, 8 * 512, 1, singles(4, 8)},
        PatternCase{"groups and the rest in one read, then the last extent block by block", {{100, 10}, {200, 3}},
            13 * 1024, 2, {{200, 16}, {216, 4}, {400, 2}, {402, 2}, {404, 2}}},
        PatternCase{"the last extent's groups before its blocks", {{0, 2}, {30, 21}}, 23 * 512, 1,
            join({{0, 2}, {30, 8}, {38, 8}}, singles(46, 5))},
        // The second group reaches the size: nothing after it is read.
        PatternCase{"ends at the read that reaches the size", {{0, 20}, {50, 5}}, 9 * 512 + 1, 1, {{0, 8}, {8, 8}}},
        PatternCase{"extents that hold less than the size", {{5, 2}, {9, 1}}, 10 * 512, 1, {{5, 2}, {9, 1}}},
        PatternCase{"an empty extent between two", {{5, 1}, {7, 0}, {9, 1}}, 1024, 1, {{5, 1}, {9, 1}}},
        PatternCase{"no extents", {}, 4096, 1, {}}, PatternCase{"size 0", {{1, 4}}, 0, 1, {}}),
    [](const ::testing::TestParamInfo<PatternCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(ExtentReadPattern, TakesTheNodesExtentsUpToItsCountAndItsFirstSector)
{
    Tree root = makeRoot();
    NewDir* f = addFile(root.get(), u"a.jpg", 3 * 2048);
    f->sectorsPerBlock = 4;
    f->blocksStartsAtSector = 24;
    NewDirStore::addDataExtStartBlock(3, 2, f);
    NewDirStore::addDataExtStartBlock(20, 1, f);
    NewDirStore::addDataExtStartBlock(90, 9, f); // beyond dataExtCount: not the file's
    f->dataExtCount = 2;
    ExtentReadPattern::File file = ExtentReadPattern::File::of(*f, 1000);
    EXPECT_EQ(file.firstSector, 1024u);
    EXPECT_EQ(file.extents, (Extents{{3, 2}, {20, 1}}));
    EXPECT_EQ(ExtentReadPattern::reads(file, 512), (std::vector<Read>{{1036, 8}, {1104, 4}}));
}

TEST(ExtentReadPattern, StopsWhenTheReaderSaysSo)
{
    int calls = 0;
    bool covered =
        ExtentReadPattern::forEach(fileOf({{0, 64}}, 64 * 512, 1), 512, [&](const Read&) { return ++calls < 3; });
    EXPECT_FALSE(covered);
    EXPECT_EQ(calls, 3);
}

TEST(ExtentReadPattern, MakesNoReadWithoutABlockSizeOrPastSixtyFourBits)
{
    auto none = [](const ExtentReadPattern::File& file) {
        int calls = 0;
        bool covered = ExtentReadPattern::forEach(file, 512, [&](const Read&) { return ++calls, true; });
        return !covered && calls == 0;
    };
    EXPECT_TRUE(none(fileOf({{0, 4}}, 100, 0)));
    constexpr uint32_t kTop = std::numeric_limits<uint32_t>::max();
    EXPECT_TRUE(none(fileOf({{kTop, 9}, {1, 1}}, 1u << 30, kTop, std::numeric_limits<uint64_t>::max() - 5)));
    // The start from a node past 64 bits is held at the top: its reads cannot end.
    Tree root = makeRoot();
    NewDir* f = addFile(root.get(), u"f", 512);
    f->sectorsPerBlock = 1;
    f->blocksStartsAtSector = 10;
    NewDirStore::addDataExtStartBlock(0, 1, f);
    EXPECT_TRUE(none(ExtentReadPattern::File::of(*f, std::numeric_limits<uint64_t>::max() - 3)));
}

TEST(ExtentReadPattern, BlocksForRoundsUp)
{
    EXPECT_EQ(ExtentReadPattern::blocksFor(1000, 512), 2u);
    EXPECT_EQ(ExtentReadPattern::blocksFor(1024, 512), 2u);
    EXPECT_EQ(ExtentReadPattern::blocksFor(1, 4096), 1u);
    EXPECT_EQ(ExtentReadPattern::blocksFor(0, 4096), 0u);
    EXPECT_EQ(ExtentReadPattern::blocksFor(10, 0), 0u);
}

} // namespace
