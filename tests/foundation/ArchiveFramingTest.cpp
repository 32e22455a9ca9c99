/*
 * Checks archives stored one after another in a byte buffer, each behind a four-byte big-endian
 * length. The offset is passed by reference and leads the reader from frame to frame. It moves
 * past any frame whose length fits, even when the archive inside is damaged, and stays where it
 * was when the frame itself does not fit.
 */
#include "ArchiveFraming.h"
#include "Array.h"
#include "Dict.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

TEST(ArchiveFraming, TwoFramesBackToBackRoundTrip)
{
    Value first = "Complete";
    Value second = Dict::make({{"list", Array::make({Value::integer(-1), Value::boolean(true)})}});
    std::vector<uint8_t> bytes = {0xEE}; // frames need not start at 0
    ASSERT_TRUE(ArchiveFraming::appendFramedArchive(bytes, first));
    size_t firstEnd = bytes.size();
    ASSERT_TRUE(ArchiveFraming::appendFramedArchive(bytes, second));

    uint32_t length = uint32_t(bytes[1]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 8 | bytes[4];
    // Taking off the stray first byte and the length field leaves the archive: a firstEnd of 205
    // would mean a length of 205 - 1 - 4 = 200.
    EXPECT_EQ(length, firstEnd - 1 - ArchiveFraming::kLengthSize) << "big-endian length of the archive alone";

    size_t offset = 1;
    UnarchiveResult r = ArchiveFraming::readFramedArchive(bytes, offset);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.root, first);
    EXPECT_EQ(offset, firstEnd);
    r = ArchiveFraming::readFramedArchive(bytes, offset);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.root, second);
    EXPECT_EQ(offset, bytes.size());
}

TEST(ArchiveFraming, FramesThatDoNotFitAreRefusedInPlace)
{
    std::vector<uint8_t> frame;
    ASSERT_TRUE(ArchiveFraming::appendFramedArchive(frame, Value("x")));
    std::vector<uint8_t> longer = frame;
    longer[3] += 1; // one byte more than there is

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t offset;
        const char* error;
    } cases[] = {
        {"length past the end", longer, 0, "runs past the end"},
        {"length of all ones", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, 0, "runs past the end"},
        {"archive cut short", std::vector<uint8_t>(frame.begin(), frame.end() - 1), 0, "runs past the end"},
        {"length cut short", {0, 0, 1}, 0, "no archive length"},
        {"offset at the end", frame, frame.size(), "no archive length"},
        {"offset past the end", frame, frame.size() + 10, "no archive length"},
    };
    // The offset must come back unchanged from each refusal, as no frame end is known to move to.
    for (const auto& c : cases) {
        size_t offset = c.offset;
        UnarchiveResult r = ArchiveFraming::readFramedArchive(c.bytes, offset);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_THAT(r.error, HasSubstr(c.error)) << c.name;
        EXPECT_EQ(offset, c.offset) << c.name;
    }
}

TEST(ArchiveFraming, DamagedArchiveInsideAFrameIsRefusedAndSkipped)
{
    // The length 3 fits, but the bytes behind it are no archive. The reader still steps over them,
    // to 4 + 3 = 7, where the good frame begins.
    std::vector<uint8_t> bytes = {0, 0, 0, 3, 'a', 'b', 'c'};
    ASSERT_TRUE(ArchiveFraming::appendFramedArchive(bytes, Value::integer(5)));
    size_t offset = 0;
    EXPECT_FALSE(ArchiveFraming::readFramedArchive(bytes, offset).ok());
    EXPECT_EQ(offset, 7u);
    // Reading on from the moved offset shows that one bad archive does not cost the frames behind
    // it.
    UnarchiveResult r = ArchiveFraming::readFramedArchive(bytes, offset);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.root, Value::integer(5));
}
