/*
 * Pins down the rules applied when a scan starts: the byte counts and texts shown, the choice of
 * search mode, and the options built from it. The slider test takes its rows from a parameter
 * table, while the other tests call the static functions directly with fixed arguments. The tests
 * share no mutable state and can run in any order. The last one builds a small signature tree in
 * memory to check how extensions are matched to its nodes.
 */
#include "RawSearchModeChoice.h"
#include "ScanStartOptions.h"
#include "ScanStartTexts.h"
#include "Sig.h"
#include "SigNode.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using Then = RawSearchModeChoice::Then;

// One table row: the two inputs, then the exact byte count and status text expected for them.
struct SliderCase {
    uint64_t areaBytes;
    float percent;
    uint64_t bytes;
    const char* label;
};

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// SliderCase. Failures then show the label instead of raw bytes.
void PrintTo(const SliderCase& c, std::ostream* os)
{
    *os << c.label;
}

class SliderTexts : public ::testing::TestWithParam<SliderCase> {};

} // namespace

TEST_P(SliderTexts, SinglePrecisionBytesAndLabel)
{
    const SliderCase& c = GetParam();
    // Exact equality fixes the rounding too. For 75% of 2,000,000,000, multiplying first in float
    // gives 149,999,992,832, and dividing by 100 rounds to 1,499,999,872, one float step of 128
    // below the exact result.
    EXPECT_EQ(ScanStartTexts::sliderBytes(c.areaBytes, c.percent), c.bytes);
    EXPECT_EQ(ScanStartTexts::sliderStatus(c.areaBytes, c.percent), c.label);
}

namespace {

// A 2 TB disk of 3,907,029,168 sectors: in single precision its percents land up to some
// 80 KB away from the exact ones.
constexpr uint64_t k2TB = 3'907'029'168ull * 512;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SliderTexts, ::testing::Values(
    SliderCase{2'000'000'000, 25, 500'000'000, "25% 500.00 MB"},
    SliderCase{2'000'000'000, 0, 0, "0% 0 KB"},
    SliderCase{2'000'000'000, 75, 1'499'999'872, "75% 1.50 GB"},
    SliderCase{2'000'000'000, 100, 2'000'000'000, "100% 2.00 GB"},
    SliderCase{k2TB, 1, 20'003'989'504, "1% 20.00 GB"},
    SliderCase{k2TB, 60, 1'200'239'411'200, "60% 1200.24 GB"},
    SliderCase{k2TB, 100, 2'000'398'974'976, "100% 2000.40 GB"},
    SliderCase{0, 50, 0, "50% 0 KB"},
    SliderCase{1000, 99.9f, 999, "99% 1.00 KB"}));
// clang-format on

} // namespace

TEST(ScanStartTexts, AreaNameStatusAndStartTime)
{
    EXPECT_EQ(ScanStartTexts::areaBytes(3'907'029'168ull, 512), k2TB) << "a 64-bit product";
    EXPECT_EQ(ScanStartTexts::areaSize(0), "0 KB");
    // 409,600 * 4,096 is 1,677,721,600 bytes, so 1.68 GB shows that units are powers of 1000, not
    // 1024.
    EXPECT_EQ(ScanStartTexts::areaSize(ScanStartTexts::areaBytes(409600, 4096)), "1.68 GB");

    DictRef disk = Dict::make({{"WhetherDiskDict", Value::boolean(true)}, {"device model", "Kestrel SSD"},
        {"device revision", "R1"}});
    EXPECT_EQ(ScanStartTexts::nameOfScanned("", disk), "Kestrel SSD - R1") << "a missing identity text reads -";
    // A non-empty name wins over the disk's identity. With an empty name, a dictionary lacking the
    // disk entries, or a null one, yields an empty text.
    EXPECT_EQ(ScanStartTexts::nameOfScanned("Mac Data", disk), "Mac Data");
    EXPECT_EQ(ScanStartTexts::nameOfScanned("", Dict::make({{"Content", "FAT32"}})), "");
    EXPECT_EQ(ScanStartTexts::nameOfScanned("", nullptr), "");

    EXPECT_EQ(ScanStartTexts::mainScanStatus(1, "X", "old"), "Searching for deleted files from X");
    EXPECT_EQ(ScanStartTexts::mainScanStatus(2, "X", "old"), "Searching for music, video and photos from X");
    EXPECT_EQ(ScanStartTexts::mainScanStatus(5, "X", "old"), "Creating tree from X");
    // An unknown mode keeps the status passed in.
    EXPECT_EQ(ScanStartTexts::mainScanStatus(-1, "X", "old"), "old");

    // mktime reads these fields as local time, with months counted from 0 and -1 leaving daylight
    // saving for it to work out. The added 0.75 s must be dropped, not rounded up to second 10.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 26;
    t.tm_hour = 7;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    EXPECT_EQ(ScanStartTexts::startTime(static_cast<double>(std::mktime(&t)) + 0.75), "2026-12-26 07:05:09");
}

// The cases the screens cannot reach: another kind of Volume, and the formatted recovery of
// a whole disk.
TEST(RawSearchModeChoice, CasesBesideTheScreens)
{
    // The last argument is the current mode, which comes back unchanged when nothing is to be
    // done.
    RawSearchModeChoice other = RawSearchModeChoice::choose(7, true, 1, true, 3);
    EXPECT_EQ(other.then, Then::Nothing);
    EXPECT_EQ(other.rawSearchMode, 3) << "left as it was";
    RawSearchModeChoice disk = RawSearchModeChoice::choose(3, false, 5, false, 0);
    EXPECT_EQ(disk.rawSearchMode, RawSearchModeChoice::treeScan);
    EXPECT_EQ(disk.then, Then::Start);
    RawSearchModeChoice mountedAsTree = RawSearchModeChoice::choose(2, false, 5, true, 0);
    EXPECT_EQ(mountedAsTree.rawSearchMode, RawSearchModeChoice::treeAndSignatureScan);
}

TEST(ScanStartOptions, MethodsUnknownModesAndResumedTypes)
{
    EXPECT_EQ(ScanStartOptions::searchMethod(0), 0);
    EXPECT_EQ(ScanStartOptions::searchMethod(3), 1);
    EXPECT_EQ(ScanStartOptions::searchMethod(4), -1);
    EXPECT_EQ(ScanStartOptions::searchMethod(-1), -1);
    EXPECT_FALSE(ScanStartOptions::forRawSearchMode(6, 1, 0, {}).has_value());
    // Passing a resume position does not make an unknown mode acceptable.
    EXPECT_FALSE(ScanStartOptions::forRawSearchMode(-1, 1, 0, {}, 5).has_value());

    // The resume position is a boxed unsigned 64-bit number, whole.
    auto resumed = ScanStartOptions::forRawSearchMode(3, 3, 0, {}, UINT64_MAX);
    // ASSERT stops the test here, before an empty optional is dereferenced or a short array
    // indexed.
    ASSERT_TRUE(resumed.has_value());
    ASSERT_EQ(resumed->options->count(), 4u);
    EXPECT_EQ(resumed->options->objectAtIndex(2).number().uint64Value(), UINT64_MAX);

    // A category with three file types as children: jpg at index 0, png at 1, gif at 2.
    auto category = std::make_shared<SigNode>();
    category->setFileTypeSigNode(SigNode::kCategoryNode);
    for (const char* extension : {"jpg", "png", "gif"}) {
        auto type = std::make_shared<SigNode>();
        type->setFileTypeSigNode(SigNode::kFileTypeNode);
        Sig sig;
        sig.setExtension(extension);
        type->setSig(&sig);
        category->addChild(type);
    }
    SigCatalogue catalogue{category};
    // The request mixes in a number and an extension the catalogue lacks; both are skipped,
    // leaving jpg and gif.
    SigNodeArray types =
        ScanStartOptions::fileTypesWithExtensions(catalogue, Array::make({"gif", Value::integer(3), "jpg", "tif"}));
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0], category->children()[0]) << "catalogue order, the catalogue's own nodes";
    EXPECT_EQ(types[1], category->children()[2]);
    EXPECT_TRUE(ScanStartOptions::fileTypesWithExtensions(catalogue, nullptr).empty());
}
