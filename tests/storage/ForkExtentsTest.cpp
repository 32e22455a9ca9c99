/*
 * Pins down three different ways to find the end of a fork's eight-descriptor extent list, and how
 * its blocks are summed. Each case is written as big-endian disk bytes, passed through the record
 * conversion, and then read by all three rules, so their differences show side by side.
 */
#include "ForkExtents.h"
#include "HFSPlusForkData_.h"
#include "HfsPlusConversions.h"
#include "HfsReadPrinter.h"

#include "BigEndianBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Runs = std::vector<Extent>;

struct RuleCase {
    const char* name;
    Runs onDisk; // the eight descriptors as stored, (startBlock, blockCount); missing ones are (0, 0)
    // withNonZeroStart skips descriptors that start at 0 and goes on; the other two stop at the
    // first zero start or the first zero count.
    Runs withNonZeroStart;
    Runs beforeZeroStart;
    Runs beforeZeroCount;
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

// A fork whose record is as the conversions leave it: disk bytes through convertHPlusExtRec.
HFSPlusForkData_ converted(const Runs& onDisk)
{
    // Descriptors not given stay zero; onDisk may hold at most eight, eight bytes each.
    std::vector<uint8_t> bytes(sizeof(HFSPlusExtentRecord_), 0);
    for (size_t i = 0; i < onDisk.size(); ++i) {
        BigEndianBytes::put32(bytes, 8 * i, onDisk[i].startBlock);
        BigEndianBytes::put32(bytes, 8 * i + 4, onDisk[i].blockCount);
    }
    HFSPlusForkData_ fork{};
    std::memcpy(&fork.extents, bytes.data(), sizeof fork.extents);
    HfsPlusConversions::convertHPlusExtRec(fork.extents);
    return fork;
}

class ForkExtentRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ForkExtentRules, EachRuleEndsTheListWhereItSays)
{
    const RuleCase& c = GetParam();
    const HFSPlusForkData_ fork = converted(c.onDisk);
    EXPECT_EQ(ForkExtents::withNonZeroStart(fork.extents), c.withNonZeroStart);
    // The span views fork's own descriptors without copying them, so fork must outlive the loop.
    std::span<const HFSPlusExtentDescriptor_> leading = ForkExtents::beforeZeroStart(fork.extents);
    Runs beforeZeroStart;
    for (const HFSPlusExtentDescriptor_& d : leading)
        beforeZeroStart.emplace_back(d.startBlock, d.blockCount);
    EXPECT_EQ(beforeZeroStart, c.beforeZeroStart);
    EXPECT_EQ(ForkExtents::beforeZeroCount(fork.extents), c.beforeZeroCount);
}

// All eight are in use, so no zero ends the list; the last pair has four different bytes per
// number, which exposes a wrong byte order.
const Runs kEight{{10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 5}, {60, 6}, {70, 7}, {0x01020304, 0x0A0B0C0D}};

INSTANTIATE_TEST_SUITE_P(Records, ForkExtentRules,
    ::testing::Values(
        RuleCase{"EightInUse", kEight, kEight, kEight, kEight},
        RuleCase{"TwoThenEmpty", {{10, 1}, {20, 2}}, {{10, 1}, {20, 2}}, {{10, 1}, {20, 2}}, {{10, 1}, {20, 2}}},
        // The later descriptors were left in disk order by the conversion; the rules that
        // look past the zero read them as numbers all the same.
        RuleCase{"ZeroStartInTheMiddle", {{10, 1}, {0, 5}, {0x00012345, 7}}, {{10, 1}, {0x00012345, 7}}, {{10, 1}},
            {{10, 1}, {0, 5}, {0x00012345, 7}}},
        RuleCase{"ZeroCountInTheMiddle", {{10, 1}, {20, 0}, {30, 3}}, {{10, 1}, {20, 0}, {30, 3}},
            {{10, 1}, {20, 0}, {30, 3}}, {{10, 1}}},
        RuleCase{"ZeroStartFirst", {{0, 4}, {20, 2}}, {{20, 2}}, {}, {{0, 4}, {20, 2}}},
        RuleCase{"Empty", {}, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ForkExtents, BlocksAreSummedIn64Bits)
{
    // Two counts of 2^32 − 1 would wrap to 0xFFFFFFFE in 32 bits.
    EXPECT_EQ(ForkExtents::blocksIn({{1, 0xFFFFFFFFu}, {2, 0xFFFFFFFFu}}), 0x1FFFFFFFEull);
    EXPECT_EQ(ForkExtents::blocksIn({}), 0u);
}

} // namespace
