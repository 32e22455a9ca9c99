// The maximum size M and the fallback length cut to the block area.
#include "CatalogueValidatorRig.h"
#include "Sig.h"

#include <gtest/gtest.h>

namespace {

// Both sizes are in megabytes and bytes is the expected result, so 2 becomes 2 * 1048576 =
// 2097152.
struct SizeCase {
    uint64_t userSize;
    uint32_t defaultSize;
    uint64_t bytes;
};

class MaximumSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(MaximumSizeTest, UserSizeElseDefaultSizeInMegabytes)
{
    Sig sig;
    sig.setUserSize(GetParam().userSize);
    sig.setDefaultSize(GetParam().defaultSize);
    EXPECT_EQ(CatalogueValidation::maximumSize(sig), GetParam().bytes);
}

// A nonzero user size wins over the default, as in {2, 50}, and two zeros mean no maximum. In the
// last case 2^50 MB would be 2^70 bytes, so the result is held at UINT64_MAX.
INSTANTIATE_TEST_SUITE_P(Sizes, MaximumSizeTest,
    ::testing::Values(SizeCase{0, 0, 0}, SizeCase{2, 0, 2097152}, SizeCase{2, 50, 2097152}, SizeCase{0, 50, 52428800},
        // 4096 MB and more no longer wrap to 0 in 32 bits.
        SizeCase{0, 4096, uint64_t(1) << 32}, SizeCase{0, 0xFFFFFFFF, uint64_t(0xFFFFFFFF) << 20},
        SizeCase{uint64_t(1) << 50, 0, UINT64_MAX}));

struct FallbackCase {
    const char* name;
    uint64_t areaSectors;
    uint64_t atBlock;
    uint32_t defaultSize;
    uint64_t sectors; // the fallback length in sectors of 512 bytes
};

void PrintTo(const FallbackCase& c, std::ostream* os)
{
    *os << c.name;
}

class FallbackLengthTest : public ::testing::TestWithParam<FallbackCase> {};

// The expected length is the smaller of the maximum size and areaSectors - 1 - atBlock, and 0 once
// the hit is at or past the last sector. From 7951, 2048 sectors end just before sector 9999; from
// 7952, only 2047 fit.
TEST_P(FallbackLengthTest, EndsBeforeTheAreasLastSector)
{
    const FallbackCase& c = GetParam();
    CatalogueValidatorRig rig(512, c.areaSectors);
    Sig sig;
    sig.setDefaultSize(c.defaultSize);
    EXPECT_EQ(rig.validation().fallbackLength(sig, c.atBlock), c.sectors * 512);
}

// The case names contain spaces, which test names can't, so the tests are named by index and
// PrintTo shows the text.
INSTANTIATE_TEST_SUITE_P(Areas, FallbackLengthTest,
    ::testing::Values(FallbackCase{"fits", 10000, 100, 1, 2048},
        FallbackCase{"ends at the last sector but one", 10000, 7951, 1, 2048},
        FallbackCase{"would end at the last sector", 10000, 7952, 1, 2047},
        FallbackCase{"reaches past the area", 10000, 9000, 1, 999},
        FallbackCase{"at the last sector", 10000, 9999, 1, 0}, FallbackCase{"past the area", 10000, 20000, 1, 0},
        FallbackCase{"no maximum size", 10000, 100, 0, 0}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(CatalogueValidationTest, TheWholeDiskAreaHoldsHitsPastTheSearchedCount)
{
    // A whole-disk search from its middle counts only the searched range in totalBlocks;
    // its validators take the whole disk.
    CatalogueValidatorRig rig(512, 4000);
    // Only the block count shrinks; the size in sectors set by the rig stays 4000, which is what
    // ofMedium() goes by.
    rig.volume().setTotalBlocks(1000);
    EXPECT_EQ(BlockArea::ofBlocks(rig.volume()).sectors, 1000u);
    BlockArea disk = BlockArea::ofMedium(rig.volume());
    EXPECT_EQ(disk.sectors, 4000u);
    CatalogueValidation whole(rig.volume(), disk);
    Sig sig;
    sig.setUserSize(1);
    // One megabyte is 2048 sectors, cut here to 4000 - 1 - 3000 = 999. With the searched range of
    // 1000 sectors the same hit lies outside, hence 0.
    EXPECT_EQ(whole.fallbackLength(sig, 3000), 999u * 512);
    EXPECT_EQ(CatalogueValidation(rig.volume(), BlockArea::ofBlocks(rig.volume())).fallbackLength(sig, 3000), 0u);
    // The reader's range includes the area's last sector, so it is one sector longer than the
    // fallback length.
    EXPECT_EQ(whole.reader(3000, 1).bytesInArea(), 1000u * 512);
}

TEST(CatalogueValidationTest, BlockAreasOfBlocksAndOfTheMedium)
{
    CatalogueValidatorRig rig(512, 100, 2048);
    Volume& v = rig.volume();
    v.setBlockSize(8);
    v.setTotalBlocks(12);
    EXPECT_EQ(BlockArea::ofBlocks(v).firstSector, 2048u);
    EXPECT_EQ(BlockArea::ofBlocks(v).sectors, 96u);
    // A block size of 0 gives an empty area.
    v.setBlockSize(0);
    EXPECT_EQ(BlockArea::ofBlocks(v).sectors, 0u);
    v.setBlockSize(8);
    // Eight times this count overflows 64 bits. The sector count is capped so that firstSector +
    // sectors still fits, while ofMedium() ignores the block settings altogether.
    v.setTotalBlocks(UINT64_MAX / 4);
    EXPECT_EQ(BlockArea::ofBlocks(v).sectors, UINT64_MAX - 2048);
    EXPECT_EQ(BlockArea::ofMedium(v).firstSector, 2048u);
    EXPECT_EQ(BlockArea::ofMedium(v).sectors, 100u);
}

} // namespace
