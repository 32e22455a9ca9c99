// The preview's device reads: the file's data read as saving reads it, into memory, the first
// block for the text, the cap on what is held, and the preview read's failure rules.
#include "PreviewReads.h"
#include "RecordingController.h"
#include "RecoveredTreeSaver.h"
#include "SaveTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using Extents = std::vector<std::pair<uint32_t, uint32_t>>;
using Read = InMemoryDevice::Read;
using Status = PreviewReads::Status;

class PreviewReadsTest : public ::testing::Test {
protected:
    // Lists the volume's path as a present device, so that a failed read counts as a bad sector
    // and not as a lost drive.
    explicit PreviewReadsTest(uint64_t sectors = 8192) : hand(sectors) { controller.listPaths({HandVolume::kPath}); }

    // The log expected for a single read, with 512-byte sectors turned into bytes: reads(10, 2) is
    // offset 5,120 and length 1,024.
    std::vector<Read> reads(uint64_t sector, uint64_t sectors) const
    {
        return {{HandVolume::kPath, sector * 512, sectors * 512}};
    }

    RecordingController controller;
    HandVolume hand;
    std::atomic<bool> stop{false};
};

// Extents longer than one of saving's 4 MiB reads, and a file that ends inside its last
// block; with and without a failing sector.
struct SameFile {
    const char* name;
    std::optional<uint64_t> failingSector;
};

class PreviewReadsLikeSaving : public PreviewReadsTest, public ::testing::WithParamInterface<SameFile> {
protected:
    // The extents end at sector 12,200, past the default 8,192, so this disk has 24,576 sectors.
    PreviewReadsLikeSaving() : PreviewReadsTest(24'576) {}
};

TEST_P(PreviewReadsLikeSaving, TheDeviceSeesTheSameReads)
{
    // The first extent is 9,000 × 512 = 4,608,000 bytes, more than the 4,194,304 of one read, so
    // it must be split. The size uses 100 bytes of the third extent's seventh and last sector.
    const Extents extents{{10, 9000}, {12'000, 200}, {9500, 7}};
    const uint64_t size = uint64_t(9000 + 200 + 6) * 512 + 100;
    NewDir* file = hand.file(hand.root.get(), u"song.mp3", size, extents);
    if (GetParam().failingSector)
        hand.device.failSector(HandVolume::kPath, *GetParam().failingSector, 512);

    hand.counted();
    markAll(hand.root.get());
    TempDir target;
    RecoveredTreeSaver::Report saved = RecoveredTreeSaver(
        {*hand.volume, {}, {}, nullptr, nullptr,
            {}}).saveDir(hand.root.get(), target.path().string());
    // Copied and then cleared, so the log compared below holds the preview's reads alone. The
    // failing sector stays in force, and both sides meet the same error.
    const std::vector<Read> savingReads = hand.device.readLog();
    hand.device.clearReadLog();
    const int opensBefore = hand.device.opens();

    PreviewReads::Result r = PreviewReads::getPreviewData(*hand.volume, *file, stop);
    EXPECT_EQ(hand.device.readLog(), savingReads);
    EXPECT_GT(savingReads.size(), extents.size()) << "an extent takes more than one read";
    EXPECT_EQ(hand.device.opens() - opensBefore, 1) << "one read session for the file";
    if (GetParam().failingSector) {
        EXPECT_EQ(saved.failures.size(), 1u);
        EXPECT_EQ(r.status, Status::Failed);
        // One failing sector gives up the whole result: bytes read before it are not handed out as
        // a partial file.
        EXPECT_TRUE(r.bytes.empty());
    } else {
        EXPECT_EQ(saved.filesSaved, 1u);
        EXPECT_EQ(r.status, Status::Loaded);
        EXPECT_EQ(r.bytes, hand.bytesOf(extents, size));
    }
    EXPECT_TRUE(controller.alerts().empty()) << "a failed read of a listed device says nothing";
}

INSTANTIATE_TEST_SUITE_P(Files, PreviewReadsLikeSaving,
    ::testing::Values(SameFile{"Whole", std::nullopt}, SameFile{"FailingInTheSecondRead", 8200},
        SameFile{"FailingInTheLastExtent", 9503}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreviewReadsTest, ACarvedFileIsReadForItsSizeOnly)
{
    // The extent has 100 sectors, but 1,000 bytes need only two, sectors 10 and 11. Sector 12 is
    // the first one after them, so reading even one too many would turn the result into Failed.
    NewDir* file = hand.file(hand.root.get(), u"a.jpg", 1000, {{10, 100}});
    hand.device.failSector(HandVolume::kPath, 12, 512); // past the two blocks 1,000 bytes need
    PreviewReads::Result r = PreviewReads::getPreviewData(*hand.volume, *file, stop);
    EXPECT_EQ(r.status, Status::Loaded);
    EXPECT_EQ(r.bytes, hand.bytesOf({{10, 2}}, 1000));
    EXPECT_EQ(hand.device.readLog(), reads(10, 2));
}

TEST_F(PreviewReadsTest, ADeviceThatHasGoneClosesThePreview)
{
    // With the path off the list, a failed read is taken as a lost device: the status is still
    // Failed, but the controller also gets an alert and the call to close the preview.
    controller.listPaths({});
    NewDir* file = hand.file(hand.root.get(), u"a.jpg", 512, {{0, 1}});
    hand.device.failSector(HandVolume::kPath, 0, 512);
    EXPECT_EQ(PreviewReads::getPreviewData(*hand.volume, *file, stop).status, Status::Failed);
    ASSERT_EQ(controller.alerts().size(), 1u);
    EXPECT_EQ(controller.alerts()[0].title, "! Can not show preview");
    EXPECT_EQ(controller.alerts()[0].message, "The Drive or Volume being read is no longer available.");
    const std::vector<std::string> names = controller.callNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "previewClose:"), names.end());
}

TEST_F(PreviewReadsTest, AStopIsSeenBeforeAnyRead)
{
    NewDir* file = hand.file(hand.root.get(), u"a.jpg", 64 * 512, {{0, 64}});
    // Set before either call, so the flag has to be checked ahead of the first read and not only
    // between reads.
    stop = true;
    EXPECT_EQ(PreviewReads::getPreviewData(*hand.volume, *file, stop).status, Status::Stopped);
    EXPECT_EQ(PreviewReads::firstBlock(*hand.volume, *file, stop).status, Status::Stopped);
    EXPECT_TRUE(hand.device.readLog().empty());
}

class PreviewReadsOfALargeDisk : public PreviewReadsTest {
protected:
    PreviewReadsOfALargeDisk() : PreviewReadsTest(kSectors) {}
    // 120,000 × 512 = 61,440,000 bytes, room for the file of 60,000,000.
    static constexpr uint32_t kSectors = 120'000;
};

TEST_F(PreviewReadsOfALargeDisk, ReadingEndsOnceMoreThanFiftyMillionBytesAreHeld)
{
    // Only a size larger than any the preview asks for reaches the cap.
    NewDir* file = hand.file(hand.root.get(), u"a.mov", 60'000'000, {{0, kSectors}});
    // The last argument is the size of one read, cut down to whole sectors: 1,000,000 / 512 gives
    // 1,953 sectors or 999,936 bytes. Fifty reads hold 49,996,800 bytes, still under the cap, and
    // the 51st brings 50,996,736. Reaching the cap is no failure: the status is Loaded with the
    // file cut short.
    PreviewReads::Result r = PreviewReads::getPreviewData(*hand.volume, *file, stop, 1'000'000);
    EXPECT_EQ(r.status, Status::Loaded);
    // Reads of 1,953 sectors: the 51st is the first past the cap, and the last.
    EXPECT_EQ(r.bytes.size(), 51u * 1953 * 512);
    EXPECT_EQ(hand.device.readLog().size(), 51u);
    EXPECT_EQ(r.bytes, hand.bytesOf({{0, 51 * 1953}}, r.bytes.size()));
}

TEST_F(PreviewReadsTest, TheFirstBlockOfTheFile)
{
    NewDir* file = hand.file(hand.root.get(), u"notes", 5000, {{3, 2}, {50, 1}}, 4);
    // Blocks are counted from this sector. With 4 sectors to a block, the first extent's block 3
    // starts at 8 + 3 × 4 = 20 and takes sectors 20 to 23.
    file->blocksStartsAtSector = 8;
    PreviewReads::Result r = PreviewReads::firstBlock(*hand.volume, *file, stop);
    EXPECT_EQ(r.status, Status::Loaded);
    EXPECT_EQ(hand.device.readLog(), reads(20, 4)) << "one read of the block";
    const std::vector<uint8_t>& all = hand.device.bytes(HandVolume::kPath);
    EXPECT_EQ(r.bytes, std::vector<uint8_t>(all.begin() + 20 * 512, all.begin() + 24 * 512));

    // A small file: its size is read, and the block ends in zeros.
    hand.device.clearReadLog();
    NewDir* small = hand.file(hand.root.get(), u"tiny", 10, {{100, 1}}, 4);
    r = PreviewReads::firstBlock(*hand.volume, *small, stop);
    // Block 100 starts at 100 × 4 = 400, and ten bytes fit in one sector, so only one of the
    // block's four is read. The result still has the full 4 × 512 = 2,048 bytes, of which 2,038
    // are filled with zeros.
    EXPECT_EQ(hand.device.readLog(), reads(400, 1));
    ASSERT_EQ(r.bytes.size(), 2048u);
    EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.begin() + 10, all.begin() + 400 * 512));
    EXPECT_EQ(std::count(r.bytes.begin() + 10, r.bytes.end(), 0), 2038);

    // The second of the block's four sectors; one bad sector fails the whole block.
    hand.device.failSector(HandVolume::kPath, 21, 512);
    EXPECT_EQ(PreviewReads::firstBlock(*hand.volume, *file, stop).status, Status::Failed);
}

TEST_F(PreviewReadsTest, BlocksFromTheDiskThatCannotBeReadAsGivenFail)
{
    // A block of 100,000 sectors is 51,200,000 bytes: too large for the text preview.
    NewDir* huge = hand.file(hand.root.get(), u"a.txt", 1000, {{0, 1}}, 100'000);
    EXPECT_EQ(PreviewReads::firstBlock(*hand.volume, *huge, stop).status, Status::Failed);
    // The limit is on the block's size and not on the data at hand: ten bytes already in memory
    // fail too.
    EXPECT_EQ(PreviewReads::blockOf(std::vector<uint8_t>(10), 51'200'000).status, Status::Failed);
    // With zero sectors to a block, neither a position nor a length can be worked out, so both
    // calls must fail before they reach the device.
    NewDir* noBlockSize = hand.file(hand.root.get(), u"b.jpg", 1000, {{0, 1}}, 0);
    EXPECT_EQ(PreviewReads::getPreviewData(*hand.volume, *noBlockSize, stop).status, Status::Failed);
    EXPECT_EQ(PreviewReads::firstBlock(*hand.volume, *noBlockSize, stop).status, Status::Failed);
    EXPECT_TRUE(hand.device.readLog().empty());
}

} // namespace
