/*
 * Pins down two families of byte loads over one eight-byte sample. The first takes a position and
 * an offset: offset zero reads upwards from the position, any other starts at position + offset
 * and reads downwards. Its span form gives zero for bytes outside the span, while the fixed-order
 * loads take a bare pointer.
 */
#include "ByteReaders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

const std::vector<uint8_t> kBytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

struct ReadCase {
    size_t position, offset;
    uint32_t expected;
};

TEST(ByteReaders, OffsetZeroReadsForwardsAnyOtherBackwards)
{
    // With {4, 3} the walk takes the bytes at 7, 6, 5 and 4, giving F0 DE BC 9A.
    const ReadCase four[] = {
        {0, 0, 0x12345678}, {2, 0, 0x56789ABC}, {0, 3, 0x78563412}, {4, 3, 0xF0DEBC9A},
        {1, 2, 0x78563412}, // most significant byte at 3, then back to 0
    };
    const ReadCase two[] = {{0, 0, 0x1234}, {3, 0, 0x789A}, {0, 1, 0x3412}, {6, 1, 0xF0DE}};
    std::span<const uint8_t> span(kBytes);
    for (const auto& c : four) {
        EXPECT_EQ(fourByteRead(span, c.position, c.offset), c.expected) << c.position << "+" << c.offset;
        // The pointer form knows no length, so the cases here all stay inside the eight bytes.
        EXPECT_EQ(fourByteRead(kBytes.data(), c.position, c.offset), c.expected) << c.position << "+" << c.offset;
    }
    for (const auto& c : two) {
        EXPECT_EQ(twoByteRead(span, c.position, c.offset), c.expected) << c.position << "+" << c.offset;
        EXPECT_EQ(twoByteRead(kBytes.data(), c.position, c.offset), c.expected) << c.position << "+" << c.offset;
    }
}

TEST(ByteReaders, BytesOutsideTheSpanReadAsZero)
{
    std::span<const uint8_t> span(kBytes);
    // Without a check for wrapping, SIZE_MAX + 3 would land on index 2 and give 0x56341200, and
    // the forward walk from SIZE_MAX - 1 would pick up bytes 0 and 1.
    const ReadCase four[] = {
        {6, 0, 0xDEF00000},      // runs past the end
        {6, 3, 0x0000F0DE},      // most significant bytes lie past the end
        {0, 2, 0x56341200},      // walks back before the start
        {100, 0, 0},
        {SIZE_MAX, 3, 0},        // position + offset wraps
        {SIZE_MAX - 1, 0, 0},    // the forward walk wraps
    };
    for (const auto& c : four)
        EXPECT_EQ(fourByteRead(span, c.position, c.offset), c.expected) << c.position << "+" << c.offset;
    EXPECT_EQ(twoByteRead(span, 7, 0), 0xF000u);
    EXPECT_EQ(twoByteRead(span, 0, 1), 0x3412u);
    EXPECT_EQ(twoByteRead(std::span<const uint8_t>(), 0, 1), 0u);
}

TEST(ByteReaders, FixedOrderLoadsNeedNoAlignment)
{
    const uint8_t* p = kBytes.data();
    EXPECT_EQ(readBE16(p + 1), 0x3456u);
    EXPECT_EQ(readLE16(p + 1), 0x5634u);
    EXPECT_EQ(readBE32(p + 1), 0x3456789Au);
    EXPECT_EQ(readLE32(p + 1), 0x9A785634u);
    // The eight-byte loads start at p, since p + 1 would run past the sample.
    EXPECT_EQ(readBE64(p), 0x123456789ABCDEF0ull);
    EXPECT_EQ(readLE64(p), 0xF0DEBC9A78563412ull);
}

} // namespace
