/*
 * Reads a device filled with a computable pattern through ReadWindow and compares each value with
 * one worked out from its position alone. The counts of window reads, device reads and opens show
 * when a window moves, when a request is refused early and when a session is shared. The main
 * suite runs with 512 and 4096 byte sectors, and a second one covers sizes that are refused. The
 * closing tests check ScanContext by itself, with no device involved.
 */
#include "DeviceReadSession.h"
#include "InMemoryDevice.h"
#include "LogCapture.h"
#include "ReadVolume.h"
#include "ReadWindow.h"
#include "RecordingController.h"
#include "ScanContext.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kDeviceBytes = 4 << 20;
const std::string kPath = "/dev/vyn-window";

// The i / 251 term keeps the pattern from repeating every 256 bytes, so a read that is off by a
// sector or a window shows up: positions 0, 512 and 65536 give 0, 2 and 5.
uint8_t patternByte(uint64_t i)
{
    return static_cast<uint8_t>(i * 31 + i / 251);
}

// Computes the expected value without the reader. Positions 0 and 1 hold 0 and 31, so a width of 2
// at 0 gives 0x001F here and 0x1F00 from littleEndianAt.
uint64_t bigEndianAt(uint64_t at, int width)
{
    uint64_t v = 0;
    for (int k = 0; k < width; ++k)
        v = v << 8 | patternByte(at + k);
    return v;
}

uint64_t littleEndianAt(uint64_t at, int width)
{
    uint64_t v = 0;
    // Goes from the last byte down to the first, so the byte at the highest position ends up most
    // significant.
    for (int k = width; k-- > 0;)
        v = v << 8 | patternByte(at + k);
    return v;
}

class ReadWindowTest : public ::testing::TestWithParam<uint32_t> {
protected:
    ReadWindowTest() : context(GetParam())
    {
        std::vector<uint8_t> bytes(kDeviceBytes);
        for (uint64_t i = 0; i < bytes.size(); ++i)
            bytes[i] = patternByte(i);
        device.add(kPath, std::move(bytes));
    }

    // Gives a new window with its own read count, while the reader and context are shared across
    // the test. A failure seen through one window therefore affects how the next one reports.
    ReadWindow window(uint64_t sector, ReadWindow::Placement placement = ReadWindow::Placement::Sliding,
        uint64_t startByte = 0)
    {
        return ReadWindow(reader, kPath, context, sector, placement, startByte);
    }
    uint64_t bytesPerSector() const { return GetParam(); }

    InMemoryDevice device;
    RecordingController controller;
    LogCapture log;
    ReadVolume reader;
    ScanContext context;
};

TEST_P(ReadWindowTest, FieldsStraddlingTheWindowEndAreReadWhole)
{
    // A non-zero start sector makes a mix-up of file offsets and device positions visible.
    uint64_t sector = 3;
    uint64_t base = sector * bytesPerSector();
    for (uint64_t offset : {65533u, 65534u, 65535u}) {
        SCOPED_TRACE(offset);
        auto w = window(sector);
        ASSERT_TRUE(w.load(0));
        // The four-byte read has to come first: at 65533 it needs byte 65536 and forces the move,
        // whereas a two-byte read there would still fit the loaded window. The narrower reads then
        // find their bytes in the moved window.
        EXPECT_EQ(w.be32(offset), bigEndianAt(base + offset, 4));
        EXPECT_EQ(w.reads(), 2) << "the window moved to the field";
        EXPECT_EQ(w.le32(offset), littleEndianAt(base + offset, 4));
        EXPECT_EQ(w.be24(offset), bigEndianAt(base + offset, 3));
        EXPECT_EQ(w.le24(offset), littleEndianAt(base + offset, 3));
        EXPECT_EQ(w.be16(offset), bigEndianAt(base + offset, 2));
        EXPECT_EQ(w.le16(offset), littleEndianAt(base + offset, 2));
        EXPECT_EQ(w.u8(offset), patternByte(base + offset));
        EXPECT_EQ(w.reads(), 2) << "the moved window holds them all";
    }
}

TEST_P(ReadWindowTest, WindowsAreSixtyFourKilobytesWhateverTheSectorSize)
{
    auto w = window(1);
    EXPECT_EQ(w.u8(0), patternByte(bytesPerSector()));
    EXPECT_EQ(w.u8(65535), patternByte(bytesPerSector() + 65535));
    EXPECT_EQ(w.reads(), 1);
    EXPECT_EQ(w.u8(65536), patternByte(bytesPerSector() + 65536));
    EXPECT_EQ(w.reads(), 2);
}

TEST_P(ReadWindowTest, SlidingWindowsStartAtTheWantedSectorAlignedOnesAtSixtyFourKilobytes)
{
    // For offset 70000 the sliding window starts at 69632 with either sector size, so going back
    // to 66000 costs it a second read. The aligned window already covers that offset.
    auto sliding = window(0);
    auto aligned = window(0, ReadWindow::Placement::Aligned);
    for (auto* w : {&sliding, &aligned})
        ASSERT_TRUE(w->u8(70000));
    // 66000 lies in the aligned window [65536, 131072) but before the sliding one.
    EXPECT_EQ(aligned.u8(66000), patternByte(66000));
    EXPECT_EQ(aligned.reads(), 1);
    EXPECT_EQ(sliding.u8(66000), patternByte(66000));
    EXPECT_EQ(sliding.reads(), 2);
    // A field across an aligned boundary still comes whole.
    EXPECT_EQ(aligned.be32(131070), bigEndianAt(131070, 4));
}

TEST_P(ReadWindowTest, FileMayStartInsideASector)
{
    // 700 exceeds a 512-byte sector, so there the file really begins inside sector 3, at device
    // byte 1724; with 4096-byte sectors it begins inside sector 2, at 8892.
    uint64_t startByte = 700;
    uint64_t base = 2 * bytesPerSector() + startByte;
    auto w = window(2, ReadWindow::Placement::Sliding, startByte);
    EXPECT_EQ(w.u8(0), patternByte(base));
    EXPECT_EQ(w.be32(70000), bigEndianAt(base + 70000, 4));
    // The foundation readers' rule: offset 3 reads a little-endian value, and bytes before
    // the file's start read as zero.
    EXPECT_EQ(w.fourByteRead(10, 3), littleEndianAt(base + 10, 4));
    EXPECT_EQ(w.fourByteRead(10, 0), bigEndianAt(base + 10, 4));
    EXPECT_EQ(w.twoByteRead(65535, 1), littleEndianAt(base + 65535, 2));
    // This value covers offsets -2 to 1 in little-endian order: offset 1 is the top byte, offset 0
    // the next, and the two bytes before the file leave the low half zero.
    EXPECT_EQ(w.fourByteRead(0, 1), uint32_t(patternByte(base + 1)) << 24 | uint32_t(patternByte(base)) << 16);
}

TEST_P(ReadWindowTest, FindLooksAcrossWindows)
{
    auto& bytes = device.bytes(kPath);
    // A flat fill removes any 0xFF the pattern would put in the searched ranges, leaving the one
    // planted at 65546 as the only match.
    std::fill(bytes.begin(), bytes.begin() + 300000, 0x11);
    bytes[65536 + 10] = 0xFF;
    auto w = window(0);
    EXPECT_EQ(w.find(0xFF, 65000, 200000), 65546u);
    EXPECT_EQ(w.find(0xFF, 65547, 200000), 200000u) << "none: the end of the range";
    // An empty range returns its end, the same answer as a search without a match.
    EXPECT_EQ(w.find(0xFF, 5, 5), 5u);
}

TEST_P(ReadWindowTest, OffsetsPastAnyFileFailWithoutReading)
{
    auto w = window(0);
    EXPECT_FALSE(w.u8(ReadWindow::kMaxOffset + 1));
    // The last byte of a four-byte field here would lie past the 64-bit range, so a wrapped end
    // must not pass the limit check.
    EXPECT_FALSE(w.be32(UINT64_MAX - 1));
    EXPECT_EQ(device.reads(), 0);
    auto last = window(UINT64_MAX - 1);
    EXPECT_FALSE(last.u8(1 << 20)) << "the sector number would wrap";
    EXPECT_EQ(device.reads(), 0);
}

// A raw search holds a session of its disk: every window of the run reads through it, the
// first failure still alerts and later ones are still only logged.
TEST_P(ReadWindowTest, WindowsReadThroughTheCarvingThreadsSessionUnderTheSameRules)
{
    // One bad byte at 2 MiB fails two of the six reads. The field at 2 MiB - 2 spans it, and the
    // window for 2 MiB + 5 starts at that very sector. The first failure of a run alerts and the
    // second is logged.
    device.failBytes(kPath, 2 << 20, 1);
    auto run = [&] {
        std::vector<std::optional<uint32_t>> values;
        for (uint64_t offset : {0ull, 70000ull, 300000ull, (2ull << 20) - 2, (2ull << 20) + 5, 3ull << 20})
            values.push_back(window(0).be32(offset));
        return values;
    };
    std::vector<std::optional<uint32_t>> without = run();
    ASSERT_EQ(without[2], bigEndianAt(300000, 4));
    ASSERT_FALSE(without[3]) << "the window over the failing byte";
    const int opensWithout = device.opens();
    auto toldWithout = log.lines();
    // Clearing the flag lets the same context act as a new run, so the second pass alerts again.
    context.readErrorAlertShown = false;
    {
        DeviceReadSession session(kPath);
        EXPECT_EQ(run(), without);
    }
    // The session accounts for the single extra open; the six windows read through it without
    // opening the device again.
    EXPECT_EQ(device.opens(), opensWithout + 1);
    ASSERT_EQ(controller.alerts().size(), 2u) << "each run's first failure alerts";
    EXPECT_EQ(controller.alerts()[1].title, "!Error");
    EXPECT_EQ(log.lines().size(), 2 * toldWithout.size());
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, ReadWindowTest, ::testing::Values(512u, 4096u));

// Has no shared setup, since the test builds its own small device and a context with the refused
// size.
class WindowSectorSizeTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(WindowSectorSizeTest, OtherSectorSizesFailEveryReadWithoutTouchingTheDevice)
{
    InMemoryDevice device;
    device.add(kPath, std::vector<uint8_t>(1 << 20, 0x22));
    RecordingController controller;
    LogCapture log;
    ReadVolume reader;
    ScanContext context(GetParam());
    ReadWindow w(reader, kPath, context, 1);
    EXPECT_FALSE(w.load(0));
    EXPECT_FALSE(w.u8(0));
    EXPECT_EQ(device.reads(), 0);
    // A refused size is logged but raises no alert, unlike the first failed device read of a run.
    EXPECT_TRUE(controller.alerts().empty());
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines()[0].find("Refused a read"), std::string::npos) << log.lines()[0];
}

// Covers zero, sizes below and above the accepted range, values between that are not powers of
// two, and one larger than a whole window.
INSTANTIATE_TEST_SUITE_P(Refused, WindowSectorSizeTest, ::testing::Values(0u, 256u, 1000u, 2000u, 8192u, 65536u, 131072u));

TEST(ScanContextTest, SectorSizesOfThe64KWindows)
{
    for (uint32_t size : {512u, 1024u, 2048u, 4096u})
        EXPECT_TRUE(ScanContext::validSectorSize(size)) << size;
    // Being a multiple of 512 is not enough: 3072 lies within the range but does not divide 64 KB
    // evenly.
    for (uint32_t size : {0u, 1u, 511u, 513u, 768u, 3072u, 4095u, 8192u, 65536u})
        EXPECT_FALSE(ScanContext::validSectorSize(size)) << size;
}

// Sets each field away from its cleared value first, so a field that clearAfterCandidate misses,
// or one it wrongly resets, makes the test fail. The two Sony model flags belong with the
// selections that must survive.
TEST(ScanContextTest, ClearingAfterACandidateKeepsTheRunsSettingsAndDropsTheWholeReport)
{
    ScanContext c(512);
    c.bArwSelected = c.bThreefrFileSelected = true;
    c.bSonyArwA100File = c.bSonyArwA700File = true;
    c.bRawJpgFileFound = c.bLittleEndianFile = c.bBigEndianFile = true;
    c.bCanonCr2FileFound = c.bCanonCrwFileFound = c.bTiffFileFound = c.bThreefrFileFound = true;
    c.bRawTiffFileFound = c.bCanonRawTiff = true;
    c.u64RawJpgFileSectorNumber = 9;
    c.u64RawJpgFileSize = 2000;
    c.uExtraBytesOfJpgFileOffset = 7;
    c.clearAfterCandidate();
    // The flags are joined with OR so that a single one left set fails the check; the kept
    // settings below are joined with AND for the opposite reason.
    EXPECT_FALSE(c.bRawJpgFileFound || c.bLittleEndianFile || c.bBigEndianFile || c.bCanonCr2FileFound
        || c.bCanonCrwFileFound || c.bTiffFileFound || c.bThreefrFileFound || c.bRawTiffFileFound || c.bCanonRawTiff);
    EXPECT_TRUE(c.bArwSelected && c.bThreefrFileSelected && c.bSonyArwA100File && c.bSonyArwA700File);
    EXPECT_EQ(c.u64RawJpgFileSectorNumber, 0u);
    EXPECT_EQ(c.u64RawJpgFileSize, 0u);
    EXPECT_EQ(c.uExtraBytesOfJpgFileOffset, 0u);
}

} // namespace
