// A recovered file's data read by its extents: in list order, exactly its size, large reads
// whose failures are put on the block that failed, and positions from the disk checked.
#include "LogCapture.h"
#include "RecordingController.h"
#include "RecoveredFileReader.h"
#include "SaveTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Extents = std::vector<std::pair<uint32_t, uint32_t>>;

class RecoveredFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override { controller.listPaths({HandVolume::kPath}); }

    RecoveredFileReader::Result read(const NewDir* file, size_t readBytes = RecoveredFileReader::kReadBytes,
        const std::atomic<bool>* stop = nullptr)
    {
        got.clear();
        pieces = 0;
        RecoveredFileReader reader(*hand.volume, &DMedia::readSaveSector, readBytes);
        return reader.read(
            *file,
            [&](std::span<const uint8_t> bytes) {
                got.insert(got.end(), bytes.begin(), bytes.end());
                ++pieces;
                return true;
            },
            stop);
    }
    void failBlock(uint32_t block, uint32_t sectorsPerBlock = 1)
    {
        hand.device.failBytes(HandVolume::kPath, uint64_t(block) * sectorsPerBlock * 512, 512);
    }

    RecordingController controller;
    HandVolume hand;
    std::vector<uint8_t> got;
    int pieces = 0;
};

struct Shape {
    size_t readBytes;
    uint32_t sectorsPerBlock;
};

class ReadShapes : public RecoveredFileReaderTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(ReadShapes, EachExtentInListOrderCutToTheSize)
{
    const auto [readBytes, spb] = GetParam();
    const Extents extents{{40, 3}, {7, 5}, {100, 9}};
    const uint64_t size = uint64_t(3 + 5 + 4) * spb * 512 + 100; // ends inside the third extent
    NewDir* f = hand.file(hand.root.get(), u"f", size, extents, spb);
    // Nothing past the size is read: a failing sector there changes nothing.
    hand.device.failBytes(HandVolume::kPath, (100ull + 6) * spb * 512, 512);
    RecoveredFileReader::Result r = read(f, readBytes);
    EXPECT_EQ(r.status, RecoveredFileReader::Status::Complete);
    EXPECT_EQ(r.bytes, size);
    EXPECT_EQ(got, hand.bytesOf(extents, size, spb));
    if (readBytes < 4096)
        EXPECT_GT(pieces, 3) << "small reads come in many pieces";
    else
        EXPECT_EQ(pieces, 3) << "one read per extent";
    EXPECT_TRUE(controller.alerts().empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadShapes,
    ::testing::Values(Shape{512, 1}, Shape{1536, 1}, Shape{1536, 4}, Shape{RecoveredFileReader::kReadBytes, 1},
        Shape{RecoveredFileReader::kReadBytes, 8}, Shape{1024, 8}));

TEST_F(RecoveredFileReaderTest, OneExtentIsReadForTheBlocksItsSizeNeedsAndTheNodeKeepsItsCount)
{
    NewDir* carved = hand.file(hand.root.get(), u"carved.jpg", 1000, {{10, 100}});
    failBlock(12); // past the two blocks 1,000 bytes need
    EXPECT_EQ(read(carved).status, RecoveredFileReader::Status::Complete);
    EXPECT_EQ(got, hand.bytesOf({{10, 2}}, 1000));
    EXPECT_EQ(carved->dataExtList->blockCount, 100u);

    // A size past the extent reads on, as far as the size needs.
    NewDir* longer = hand.file(hand.root.get(), u"longer.jpg", 2000, {{60, 1}});
    EXPECT_EQ(read(longer).status, RecoveredFileReader::Status::Complete);
    EXPECT_EQ(got, hand.bytesOf({{60, 4}}, 2000));
    EXPECT_EQ(longer->dataExtList->blockCount, 1u);

    // With two extents their counts hold: extents holding less give less.
    NewDir* two = hand.file(hand.root.get(), u"two", 5000, {{10, 2}, {20, 1}});
    EXPECT_EQ(read(two).status, RecoveredFileReader::Status::Complete);
    EXPECT_EQ(got, hand.bytesOf({{10, 2}, {20, 1}}, 5000));
    EXPECT_EQ(got.size(), 1536u);
}

TEST_F(RecoveredFileReaderTest, AFailedLargeReadDeliversTheBlocksBeforeTheFailingOne)
{
    LogCapture log;
    NewDir* f = hand.file(hand.root.get(), u"f", 20 * 512, {{30, 20}});
    failBlock(30 + 13);
    RecoveredFileReader::Result r = read(f);
    EXPECT_EQ(r.status, RecoveredFileReader::Status::ReadFailed);
    EXPECT_EQ(r.failedBlock, 13u);
    EXPECT_EQ(got, hand.bytesOf({{30, 13}}, 13 * 512));
    // Only the block's own read reports, through the save read's rule for a listed device.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "Unable to read from the drive /dev/rdisk9 error: 5");
    EXPECT_TRUE(controller.alerts().empty());

    // Blocks of four sectors: the failure lands on the block that holds the sector.
    NewDir* g = hand.file(hand.root.get(), u"g", 10 * 2048, {{5, 3}, {60, 7}}, 4);
    hand.device.failBytes(HandVolume::kPath, (60ull + 2) * 2048 + 1024, 512);
    r = read(g);
    EXPECT_EQ(r.status, RecoveredFileReader::Status::ReadFailed);
    EXPECT_EQ(r.failedBlock, 3u + 2u);
    EXPECT_EQ(got, hand.bytesOf({{5, 3}, {60, 2}}, 10 * 2048, 4));

    // A block larger than a read: what was read of the block before the failure is kept.
    NewDir* big = hand.file(hand.root.get(), u"big", 4 * 4096, {{200, 4}}, 8);
    hand.device.failBytes(HandVolume::kPath, 201ull * 4096 + 2048, 512);
    r = read(big, 1024);
    EXPECT_EQ(r.status, RecoveredFileReader::Status::ReadFailed);
    EXPECT_EQ(r.failedBlock, 1u);
    EXPECT_EQ(got.size(), 4096u + 2048u);
}

TEST_F(RecoveredFileReaderTest, TheDeviceEndingWithinTheFileIsAShortRead)
{
    NewDir* f = hand.file(hand.root.get(), u"f", 10 * 512, {{8190, 10}});
    RecoveredFileReader::Result r = read(f);
    EXPECT_EQ(r.status, RecoveredFileReader::Status::ShortRead);
    EXPECT_EQ(r.failedBlock, 2u);
    EXPECT_EQ(got, hand.bytesOf({{8190, 2}}, 1024));
}

TEST_F(RecoveredFileReaderTest, StopsWhenAskedOrWhenTheSinkRefuses)
{
    NewDir* f = hand.file(hand.root.get(), u"f", 8 * 512, {{1, 4}, {9, 4}});
    std::atomic<bool> stop{true};
    EXPECT_EQ(read(f, 512, &stop).status, RecoveredFileReader::Status::Stopped);
    EXPECT_TRUE(got.empty());

    RecoveredFileReader reader(*hand.volume, &DMedia::readSaveSector, 512);
    int calls = 0;
    RecoveredFileReader::Result r = reader.read(*f, [&](std::span<const uint8_t>) { return ++calls < 3; });
    EXPECT_EQ(r.status, RecoveredFileReader::Status::SinkStopped);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(r.bytes, 1024u);
}

TEST_F(RecoveredFileReaderTest, PositionsThatDoNotFitAreNotRead)
{
    hand.volume->HPlusVolStart = UINT64_MAX - 10;
    NewDir* far = hand.file(hand.root.get(), u"far", 512, {{0xFFFFFFFFu, 1}}, 0xFFFFFFFFu);
    NewDir* noBlocks = hand.file(hand.root.get(), u"none", 512, {{1, 1}}, 0);
    NewDir* carved = hand.file(hand.root.get(), u"huge", UINT64_MAX, {{1, 1}});
    const int before = hand.device.reads();
    EXPECT_EQ(read(far).status, RecoveredFileReader::Status::ReadFailed);
    EXPECT_EQ(read(noBlocks).status, RecoveredFileReader::Status::ReadFailed);
    EXPECT_EQ(read(carved).status, RecoveredFileReader::Status::ReadFailed);
    EXPECT_EQ(hand.device.reads(), before);
}

} // namespace
