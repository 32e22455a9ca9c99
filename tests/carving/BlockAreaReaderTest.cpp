// The catalogue validators' reads: windows, the forward search's advance, the block area's
// bound, failed reads and the stop request.
#include "BlockAreaReader.h"
#include "CatalogueValidatorRig.h"

#include <gtest/gtest.h>

#include <array>

namespace {

constexpr std::array<uint8_t, 2> kMark{0xFF, 0xD9};
using End = BlockAreaReader::Search::End;

// A mark at a byte offset of a file at sector 10, searched for from the file's start.
struct SearchCase {
    const char* name;
    uint32_t bytesPerSector;
    // The mark's offset, in sectors and bytes.
    uint64_t markSector;
    int64_t markByte;
    uint64_t fromByte;
    // Windows read before the search ended.
    int reads;
    bool found;
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name << " at " << c.bytesPerSector;
}

class ForwardSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ForwardSearchTest, WindowsOf64SectorsAdvanceBy63)
{
    const SearchCase& c = GetParam();
    const uint32_t s = c.bytesPerSector;
    CatalogueValidatorRig rig(s, 1000);
    const uint64_t markAt = c.markSector * s + c.markByte;
    std::vector<uint8_t> file(markAt + 2, 0x55);
    file[markAt] = 0xFF;
    file[markAt + 1] = 0xD9;
    rig.put(10, file);

    BlockAreaReader reader = rig.validation().reader(10, CatalogueValidation::kSearchWindowSectors);
    auto result = reader.findForward(0, c.fromByte, 400, kMark);
    EXPECT_EQ(result.end, c.found ? End::Found : End::Limit);
    if (c.found) {
        EXPECT_EQ(result.offset, markAt);
    }
    EXPECT_EQ(reader.reads(), c.reads);
}

std::vector<SearchCase> searchCases()
{
    std::vector<SearchCase> cases;
    for (uint32_t s : {512u, 4096u}) {
        cases.push_back({"at the start", s, 0, 0, 0, 1, true});
        cases.push_back({"before the first byte searched", s, 0, 4, 5, 7, false});
        cases.push_back({"in the 63rd sector", s, 62, int64_t(s) - 2, 0, 1, true});
        // Begins in the last sector examined and runs into the window's 64th sector.
        cases.push_back({"across the window's edge", s, 62, int64_t(s) - 1, 0, 1, true});
        // Begins in the 64th sector: the next window, which starts there, sees it.
        cases.push_back({"in the 64th sector", s, 63, 0, 0, 2, true});
        cases.push_back({"across the second window's edge", s, 125, int64_t(s) - 1, 0, 2, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Marks, ForwardSearchTest, ::testing::ValuesIn(searchCases()));

// The window whose last sector would be the area's end or past it is not read.
struct BoundCase {
    const char* name;
    uint64_t areaSectors;
    End end;
    int reads;
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class AreaBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(AreaBoundTest, NoWindowReachesPastTheArea)
{
    const BoundCase& c = GetParam();
    CatalogueValidatorRig rig(512, c.areaSectors);
    // The mark lies in the second window, past the area in all cases but the first.
    std::vector<uint8_t> file(100 * 512, 0x55);
    file[70 * 512] = 0xFF;
    file[70 * 512 + 1] = 0xD9;
    rig.put(0, file);
    BlockAreaReader reader = rig.validation().reader(0, CatalogueValidation::kSearchWindowSectors);
    auto result = reader.findForward(0, 0, 1000, kMark);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(reader.reads(), c.reads);
}

INSTANTIATE_TEST_SUITE_P(Ends, AreaBoundTest,
    ::testing::Values(BoundCase{"second window ends at the area's last sector", 127, End::Found, 2},
        BoundCase{"second window would end at the area's end", 126, End::AreaEnd, 1},
        BoundCase{"first window would end past the area", 60, End::AreaEnd, 0}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(BlockAreaReaderTest, ReadsTheVolumeRelativeSectorOfAPartition)
{
    for (uint32_t s : {512u, 4096u}) {
        CatalogueValidatorRig rig(s, 100, 2048);
        std::vector<uint8_t> bytes(2 * s, 0);
        bytes[s - 2] = 0x12;
        bytes[s - 1] = 0x34;
        bytes[s] = 0x56;
        bytes[s + 1] = 0x78;
        rig.put(40, bytes);
        BlockAreaReader reader = rig.validation().reader(40, 2);
        // A value across the sector's end comes whole from the window at its sector.
        EXPECT_EQ(reader.be32(s - 2), 0x12345678u);
        EXPECT_EQ(reader.le32(s - 2), 0x78563412u);
        EXPECT_EQ(reader.be16(s), 0x5678u);
        EXPECT_EQ(reader.reads(), 1);
        // The next window is read only when a value lies outside the one in memory.
        EXPECT_EQ(reader.u8(2 * s), 0);
        EXPECT_EQ(reader.reads(), 2);
    }
}

TEST(BlockAreaReaderTest, GivesNothingPastTheAreaOrWhenAReadFails)
{
    CatalogueValidatorRig rig(512, 1000);
    rig.put(999, std::vector<uint8_t>(1024, 0x77)); // the disk holds bytes past the area
    rig.failSector(50);
    BlockAreaReader reader = rig.validation().reader(990, 2);
    EXPECT_EQ(reader.bytesInArea(), 10u * 512);
    EXPECT_EQ(reader.u8(10 * 512 - 1), 0x77);
    EXPECT_EQ(reader.miss(), BlockAreaReader::Miss::None);
    EXPECT_FALSE(reader.u8(10 * 512));
    EXPECT_EQ(reader.miss(), BlockAreaReader::Miss::AreaEnd);
    // The last window holds the area's last sector only, so a value across its end is cut.
    EXPECT_FALSE(reader.be16(10 * 512 - 1));
    EXPECT_EQ(reader.miss(), BlockAreaReader::Miss::AreaEnd);
    EXPECT_FALSE(reader.u8(UINT64_MAX));

    BlockAreaReader failing = rig.validation().reader(49, 2);
    EXPECT_FALSE(failing.u8(0));
    EXPECT_EQ(failing.miss(), BlockAreaReader::Miss::ReadFailed);
    auto search = failing.findForward(0, 0, 100, kMark);
    EXPECT_EQ(search.end, End::ReadFailed);
    EXPECT_EQ(search.offset, 0u);

    BlockAreaReader past = rig.validation().reader(1000, 2);
    EXPECT_EQ(past.bytesInArea(), 0u);
    EXPECT_FALSE(past.window(0));
    EXPECT_EQ(past.miss(), BlockAreaReader::Miss::AreaEnd);
}

TEST(BlockAreaReaderTest, ASectorSizeTheReadsRefuseReadsNothing)
{
    CatalogueValidatorRig rig(512, 100);
    rig.volume().setU32BytesInSector(1000);
    BlockAreaReader reader = rig.validation().reader(0, 2);
    EXPECT_FALSE(reader.u8(0));
    EXPECT_EQ(reader.miss(), BlockAreaReader::Miss::ReadFailed);
    EXPECT_EQ(reader.findForward(0, 0, 10, kMark).end, End::ReadFailed);
    EXPECT_EQ(rig.device().reads(), 0);
}

TEST(BlockAreaReaderTest, TheSearchPollsTheStopRequestBeforeEachWindow)
{
    CatalogueValidatorRig rig(512, 1000);
    rig.put(0, std::vector<uint8_t>(500 * 512, 0x55));
    rig.device().setAfterRead([&](int reads) {
        if (reads == 2)
            rig.volume().stopTreeThread = true;
    });
    BlockAreaReader reader = rig.validation().reader(0, CatalogueValidation::kSearchWindowSectors);
    auto result = reader.findForward(0, 0, 900, kMark);
    EXPECT_EQ(result.end, End::Stopped);
    EXPECT_EQ(result.offset, 2u * 63 * 512);
    EXPECT_EQ(reader.reads(), 2);
}

} // namespace
