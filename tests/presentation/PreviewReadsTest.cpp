// The preview's device reads: the file's data by the saving's read pattern into memory, the
// first block for the text, and the preview read's failure rules.
#include "DMedia.h"
#include "InMemoryDevice.h"
#include "PreviewReads.h"
#include "RecordingController.h"

#include <gtest/gtest.h>

namespace {

using Extents = std::vector<std::pair<uint32_t, uint32_t>>;
using Status = PreviewReads::Status;

constexpr const char* kPath = "/dev/rdisk5";

class PreviewReadsTest : public ::testing::Test {
protected:
    PreviewReadsTest() : disk(kPath, 512, 4096)
    {
        std::vector<uint8_t> bytes(4096 * 512);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 13 + i / 511);
        device.add(kPath, std::move(bytes));
        controller.listPaths({kPath});
    }
    // The device's bytes of the blocks from sector first, joined and cut to size.
    std::vector<uint8_t> bytesOf(const ExtentReadPattern::File& file)
    {
        const uint64_t block = uint64_t(file.sectorsPerBlock) * 512;
        std::vector<uint8_t> out;
        const std::vector<uint8_t>& all = device.bytes(kPath);
        for (auto [start, count] : file.extents) {
            auto from = all.begin() + (file.firstSector * 512 + start * block);
            out.insert(out.end(), from, from + count * block);
        }
        out.resize(std::min<uint64_t>(out.size(), file.fileSize));
        return out;
    }
    // What the device was asked for, as the pattern's reads of 512-byte sectors.
    std::vector<ExtentReadPattern::Read> readsMade() const
    {
        std::vector<ExtentReadPattern::Read> out;
        for (const InMemoryDevice::Read& r : device.readLog())
            out.push_back({r.offset / 512, r.bytes / 512});
        return out;
    }

    InMemoryDevice device;
    RecordingController controller;
    DMedia disk;
    std::atomic<bool> stop{false};
};

TEST_F(PreviewReadsTest, ReadsTheFileBySavingsPatternIntoMemory)
{
    // Two fragments, blocks of 2 sectors from sector 100 of the device; the size ends in the
    // last block.
    ExtentReadPattern::File file{20 * 1024 - 300, 100, 2, {{10, 11}, {200, 9}}};
    PreviewReads::Result r = PreviewReads::getPreviewData(disk, file, stop);
    EXPECT_EQ(r.status, Status::Loaded);
    EXPECT_EQ(r.bytes, bytesOf(file));
    EXPECT_EQ(readsMade(), ExtentReadPattern::reads(file, 512)) << "the same reads as saving makes";
    EXPECT_EQ(device.opens(), 1) << "one read session for the file";
    EXPECT_TRUE(controller.alerts().empty());
}

TEST_F(PreviewReadsTest, ACarvedFileIsReadForItsSizeOnly)
{
    ExtentReadPattern::File file{1000, 0, 1, {{10, 100}}};
    device.failSector(kPath, 12, 512); // past the two blocks 1,000 bytes need
    PreviewReads::Result r = PreviewReads::getPreviewData(disk, file, stop);
    EXPECT_EQ(r.status, Status::Loaded);
    EXPECT_EQ(r.bytes.size(), 1000u);
    EXPECT_EQ(readsMade(), (std::vector<ExtentReadPattern::Read>{{10, 1}, {11, 1}}));
}

TEST_F(PreviewReadsTest, AFailedReadOfAListedDeviceFailsWithoutAnAlert)
{
    ExtentReadPattern::File file{16 * 512, 0, 1, {{0, 8}, {40, 8}}};
    device.failSector(kPath, 42, 512);
    PreviewReads::Result r = PreviewReads::getPreviewData(disk, file, stop);
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_TRUE(controller.alerts().empty());
    EXPECT_EQ(readsMade().size(), 4u) << "the group, then the last extent block by block up to the failed one";
}

TEST_F(PreviewReadsTest, ADeviceThatHasGoneClosesThePreview)
{
    controller.listPaths({});
    device.failSector(kPath, 0, 512);
    PreviewReads::Result r = PreviewReads::getPreviewData(disk, {512, 0, 1, {{0, 1}}}, stop);
    EXPECT_EQ(r.status, Status::Failed);
    ASSERT_EQ(controller.alerts().size(), 1u);
    EXPECT_EQ(controller.alerts()[0].title, "! Can not show preview");
    EXPECT_EQ(controller.alerts()[0].message, "The Drive or Volume being read is no longer available.");
    const std::vector<std::string> names = controller.callNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "previewClose:"), names.end());
}

TEST_F(PreviewReadsTest, AStopIsSeenBeforeEachRead)
{
    ExtentReadPattern::File file{64 * 512, 0, 1, {{0, 64}}};
    stop = true;
    EXPECT_EQ(PreviewReads::getPreviewData(disk, file, stop).status, Status::Stopped);
    EXPECT_EQ(PreviewReads::firstBlock(disk, file, stop).status, Status::Stopped);
    EXPECT_TRUE(device.readLog().empty());
}

TEST_F(PreviewReadsTest, RefusesAReadAboveFiftyMillionBytesWithoutMakingIt)
{
    // One block of 100,000 sectors of 512 bytes is 51,200,000 bytes.
    ExtentReadPattern::File file{1000, 0, 100'000, {{0, 1}}};
    EXPECT_EQ(PreviewReads::getPreviewData(disk, file, stop).status, Status::Failed);
    EXPECT_EQ(PreviewReads::firstBlock(disk, file, stop).status, Status::Failed);
    EXPECT_TRUE(device.readLog().empty());
    EXPECT_EQ(PreviewReads::getPreviewData(disk, {1000, 0, 0, {{0, 1}}}, stop).status, Status::Failed)
        << "no block size";
}

TEST_F(PreviewReadsTest, TheFirstBlockOfTheFirstExtent)
{
    ExtentReadPattern::File file{5000, 8, 4, {{3, 2}, {50, 1}}};
    PreviewReads::Result r = PreviewReads::firstBlock(disk, file, stop);
    EXPECT_EQ(r.status, Status::Loaded);
    EXPECT_EQ(readsMade(), (std::vector<ExtentReadPattern::Read>{{20, 4}}));
    const std::vector<uint8_t>& all = device.bytes(kPath);
    EXPECT_EQ(r.bytes, std::vector<uint8_t>(all.begin() + 20 * 512, all.begin() + 24 * 512));

    EXPECT_TRUE(PreviewReads::firstBlock(disk, {5000, 0, 4, {}}, stop).bytes.empty()) << "no extents, no bytes";
    device.failSector(kPath, 21, 512);
    EXPECT_EQ(PreviewReads::firstBlock(disk, file, stop).status, Status::Failed);
}

} // namespace
