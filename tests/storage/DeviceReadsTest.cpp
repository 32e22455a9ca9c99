/*
 * Checks how raw sectors get from a device or image file into a caller's buffer, and what the user
 * and the log are told when that fails. The base fixture writes an eight-sector image to a
 * temporary folder, while a derived fixture adds an in-memory device whose reads fail. Tests call
 * the read methods directly, then compare the buffer, the controller calls in order and the log
 * lines. Which alert or follow-up is expected depends on the kind of read and on whether the
 * device's path is still listed, so listPaths has to come before the read.
 */
#include "DMedia.h"
#include "DevicePolicy.h"
#include "DeviceReads.h"
#include "InMemoryDevice.h"
#include "LogCapture.h"
#include "OpenDescriptors.h"
#include "PumpedDispatcher.h"
#include "StartThread.h"
#include "ReadVolume.h"
#include "RecordingController.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class DeviceReadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This setting belongs to no object, so it outlasts the fixture. TearDown turns it off
        // again so that no later test inherits it.
        DevicePolicy::setAcceptImageFiles(true);
        image.resize(8 * 512);
        // Each sector is filled with its own number plus one: sector 0 holds 1 and sector 7 holds
        // 8. One byte of a buffer thus tells which sector it came from, and none of them is 0 or
        // the 0xEE filler.
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i / 512 + 1);
        imagePath = dir.write("disk.img", image);
        missingPath = dir.file("gone.img");
    }
    void TearDown() override { DevicePolicy::setAcceptImageFiles(false); }

    TempDir dir;
    std::vector<uint8_t> image;
    std::string imagePath;
    std::string missingPath;
    // DMedia is never handed this object, yet its alerts turn up here, so the controller has to
    // exist while a read runs.
    RecordingController controller;
    LogCapture log;
};

TEST_F(DeviceReadsTest, ReadsWholeSectorsIntoTheBufferStart)
{
    DMedia media(imagePath, 512, 8);
    std::vector<uint8_t> buffer(3 * 512, 0xEE);
    // Sectors 2 and 3 fill bytes 0 to 1023 with 3 and 4, so byte 1024 is the first that must keep
    // the filler.
    ASSERT_TRUE(media.readSector(2, 2, buffer));
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(buffer[1023], 4);
    EXPECT_EQ(buffer[1024], 0xEE) << "bytes past the count stay as they were";
    EXPECT_TRUE(controller.calls().empty());
}

TEST_F(DeviceReadsTest, ShortReadAtTheEndSucceedsAndZeroFillsTheRest)
{
    DMedia media(imagePath, 512, 8);
    std::vector<uint8_t> buffer(4 * 512, 0xEE);
    // Of sectors 6 to 9 only 6 and 7 exist. The read delivers 1024 bytes and still returns true,
    // with the other 1024 set to zero.
    ASSERT_TRUE(media.readSector(6, 4, buffer));
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[1023], 8);
    EXPECT_EQ(buffer[1024], 0) << "no stale bytes past the device's end";
    EXPECT_EQ(buffer[2047], 0);
}

TEST_F(DeviceReadsTest, CountZeroSucceedsAndLeavesTheBufferUntouched)
{
    // The path does not exist, so success here shows that a count of zero is settled without
    // needing the device.
    DMedia media(missingPath, 512, 8);
    std::vector<uint8_t> buffer(512, 0xEE);
    EXPECT_TRUE(media.readSector(0, 0, buffer));
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_TRUE(controller.calls().empty());
}

TEST_F(DeviceReadsTest, RequestsThatDoNotFitTheBufferOrSectorSizeAreRefusedWithoutReading)
{
    std::vector<uint8_t> buffer(1024, 0xEE);
    // Three sectors need 1536 bytes and the buffer has 1024.
    EXPECT_FALSE(DMedia(imagePath, 512, 8).readSector(0, 3, buffer));
    EXPECT_FALSE(DMedia(imagePath, 512, 8).readSector(0, -1, buffer));
    EXPECT_FALSE(DMedia(imagePath, 0, 8).readSector(0, 1, buffer));
    // 1000 bytes would fit the buffer, but the size is not a multiple of 512.
    EXPECT_FALSE(DMedia(imagePath, 1000, 8).readSector(0, 1, buffer));
    // UINT64_MAX / 256 is 2^56 - 1. Times 512 that exceeds 64 bits, so the byte offset cannot be
    // expressed and the request must be refused rather than wrap round.
    EXPECT_FALSE(DMedia(imagePath, 512, 8).readSector(UINT64_MAX / 256, 1, buffer));
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_TRUE(controller.alerts().empty());
}

TEST_F(DeviceReadsTest, ScanReadOpenFailureAlertsWithoutDeviceGoneTest)
{
    DMedia media(missingPath, 512, 8);
    std::vector<uint8_t> buffer(512);
    EXPECT_FALSE(media.readSector(0, 1, buffer));
    auto alerts = controller.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "! Could not open drive");
    EXPECT_EQ(alerts[0].formattedMessage(), "A valid fileDesc could not be obtained for drive: " + missingPath);
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    // The list must hold the alert alone. A terminateApp after it would mean that the check for a
    // vanished device had run as well.
    EXPECT_EQ(controller.callNames(), std::vector<std::string>{"runAlertPanel:"});
    EXPECT_TRUE(log.lines().empty());
}

// A device that opens but fails every read.
class FailedReadTest : public DeviceReadsTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so without this line the image, its paths
        // and the policy would not be prepared.
        DeviceReadsTest::SetUp();
        memory.add(unreadable, std::vector<uint8_t>(8 * 512, 0x55));
        memory.failBytes(unreadable, 0, 8 * 512);
    }
    InMemoryDevice memory;
    std::string unreadable = "/dev/sdz";
};

TEST_F(FailedReadTest, FailedReadOfListedDeviceIsSilentButLogged)
{
    // The device appears in the second list only, and that is enough for it to count as present.
    controller.listPaths({"/dev/other"}, {unreadable});
    std::vector<uint8_t> buffer(2 * 512, 0xEE);
    // The size of 77 differs from the sector number and the count, so the second log line shows
    // which value went where.
    DMedia media(unreadable, 512, 77);
    EXPECT_FALSE(media.readSector(5, 2, buffer));
    EXPECT_FALSE(media.readPreviewSector(5, 2, buffer));
    EXPECT_FALSE(media.readSaveSector(5, 2, buffer));
    EXPECT_TRUE(controller.calls().empty());
    auto lines = log.lines();
    // Three failed reads log two lines each.
    ASSERT_EQ(lines.size(), 6u);
    // Error 5 is EIO, the system's number for an input/output error.
    EXPECT_EQ(lines[0], "Unable to read from the drive " + unreadable + " error: 5");
    EXPECT_EQ(lines[1], "Further info, sectorNum: 5, size: 2, sizeInSect: 77");
    EXPECT_EQ(buffer[0], 0) << "a failed read leaves no stale bytes";
}

// One row per kind of read: the method to call, the alert it must raise and the controller call
// that must follow. The name becomes the test's suffix, so it has to be unique and alphanumeric.
struct GoneCase {
    const char* name;
    bool (DMedia::*read)(uint64_t, int, std::span<uint8_t>) const;
    const char* title;
    const char* message;
    const char* button;
    const char* followUp;
};

// GoogleTest finds this by argument lookup and prints the case's name; otherwise it would dump the
// struct's bytes.
void PrintTo(const GoneCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceGoneTest : public FailedReadTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(DeviceGoneTest, UnlistedDeviceAlertsThenFollowsUp)
{
    const GoneCase& c = GetParam();
    controller.listPaths({"/dev/sda"}, {"/dev/sda1"});
    std::vector<uint8_t> buffer(512);
    DMedia media(unreadable, 512, 8);
    // The parentheses are needed because a call binds tighter than the member pointer operator.
    EXPECT_FALSE((media.*c.read)(0, 1, buffer));
    auto calls = controller.callNames();
    // Checked with ASSERT because the next step takes the first alert without looking whether
    // there is one.
    ASSERT_EQ(calls, (std::vector<std::string>{"runAlertPanel:", c.followUp}));
    auto alert = controller.alerts()[0];
    EXPECT_EQ(alert.title, c.title);
    EXPECT_EQ(alert.formattedMessage(), c.message);
    EXPECT_EQ(alert.buttons, std::vector<std::string>{c.button});
    EXPECT_EQ(log.lines().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Reads, DeviceGoneTest,
    ::testing::Values(
        GoneCase{"Scan", &DMedia::readSector, "! Error",
            "The Drive or Volume being read is no longer available. The Program will quit now.", "Quit", "terminateApp"},
        GoneCase{"Preview", &DMedia::readPreviewSector, "! Can not show preview",
            "The Drive or Volume being read is no longer available.", "OK", "previewClose:"},
        GoneCase{"Save", &DMedia::readSaveSector, "! Can not save files",
            "The Drive or Volume being read is no longer available.", "OK", "previewClose:"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceReadsTest, NoDescriptorOutlivesARead)
{
    // The process already holds descriptors of its own, so the test compares with this count
    // instead of zero.
    int before = OpenDescriptors::count();
    std::vector<uint8_t> buffer(512);
    controller.listPaths({missingPath});
    EXPECT_TRUE(DMedia(imagePath, 512, 8).readSector(1, 1, buffer));
    // Sector 9 lies wholly past the eight-sector image, which still counts as a successful read.
    EXPECT_TRUE(DMedia(imagePath, 512, 8).readSector(9, 1, buffer));
    EXPECT_FALSE(DMedia(missingPath, 512, 8).readSaveSector(0, 1, buffer));
    EXPECT_EQ(OpenDescriptors::count(), before);
}

TEST_F(FailedReadTest, WorkerIsHeldUntilTheAlertIsDismissedOnTheMainThread)
{
    PumpedDispatcher main;
    // Written by the worker and read by the test thread, hence atomic.
    std::atomic<bool> returned{false};
    StartThread([&] {
        std::vector<uint8_t> buffer(512);
        DMedia(unreadable, 512, 8).readSector(0, 1, buffer);
        returned = true;
    });
    // Pumping stops as soon as one call, the alert, is recorded. The follow-up is still to come,
    // so the worker must not have returned yet.
    ASSERT_TRUE(main.pumpUntil([&] { return controller.calls().size() == 1; }));
    EXPECT_FALSE(returned) << "the worker waits for the follow-up after the alert";
    // Waiting for the worker also keeps the locals it captured by reference alive until it has
    // finished with them.
    ASSERT_TRUE(main.pumpUntil([&] { return returned.load(); }));
    EXPECT_EQ(controller.callNames(), (std::vector<std::string>{"runAlertPanel:", "terminateApp"}));
}

TEST_F(DeviceReadsTest, PreviewOpenFailureGoesOnAsAFailedRead)
{
    // With the path listed, the failed open ends in log lines only, unlike readSector, which
    // raises an alert when it cannot open the drive.
    controller.listPaths({missingPath});
    std::vector<uint8_t> buffer(512);
    EXPECT_FALSE(DMedia(missingPath, 512, 8).readPreviewSector(0, 1, buffer));
    EXPECT_TRUE(controller.calls().empty());
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "Unable to read from the drive " + missingPath + " error: 2");
}

TEST_F(DeviceReadsTest, ValidatorReadAlertsWithTheOpenErrorNumber)
{
    ReadVolume reader;
    std::vector<uint8_t> buffer(512);
    EXPECT_FALSE(reader.readSaveSector(0, 1, 512, buffer, missingPath));
    auto alerts = controller.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "!Error");
    EXPECT_EQ(alerts[0].formattedMessage(), "Drive cannot open or not found, error: 2");
    ASSERT_EQ(alerts[0].arguments.size(), 1u);
    EXPECT_TRUE(alerts[0].arguments[0].isNumber());
    EXPECT_TRUE(log.lines().empty());

    // The same reader must still work after a failed open; sector 1 holds the value 2.
    EXPECT_TRUE(reader.readSaveSector(1, 1, 512, buffer, imagePath));
    EXPECT_EQ(buffer[0], 2);
}

TEST_F(DeviceReadsTest, ControllerReadIsSilent)
{
    std::vector<uint8_t> buffer(4096);
    EXPECT_FALSE(controller.readSaveSector(0, 1, 512, buffer, missingPath));
    EXPECT_TRUE(controller.calls().empty());
    EXPECT_TRUE(log.lines().empty());
    // One sector of 4096 bytes spans all eight of 512, so the last byte comes from sector 7 and is
    // 8.
    EXPECT_TRUE(controller.readSaveSector(0, 1, 4096, buffer, imagePath));
    EXPECT_EQ(buffer[4095], 8);
}

TEST_F(DeviceReadsTest, ImageFilesAreReadOnlyWhenThePolicyAllowsThem)
{
    DevicePolicy::setAcceptImageFiles(false);
    std::vector<uint8_t> buffer(512);
    EXPECT_FALSE(controller.readSaveSector(0, 1, 512, buffer, imagePath));
    EXPECT_FALSE(controller.readSaveSector(0, 1, 512, buffer, "relative/path.img"));
    controller.listPaths({imagePath});
    EXPECT_FALSE(controller.readSaveSector(0, 1, 512, buffer, imagePath)) << "being listed makes no file a device";
}

TEST_F(DeviceReadsTest, LongPathsAreNotCut)
{
    std::string deep = dir.path().string();
    for (int i = 0; i < 3; ++i) {
        // Each round adds 41 bytes, so three folders alone bring 123 and pass the 100 that is
        // asserted below. They are made one by one because create_directory does not create
        // missing parents.
        deep += "/a-folder-name-of-forty-characters-long-x";
        std::filesystem::create_directory(deep);
    }
    std::string longPath = deep + "/disk.img";
    std::filesystem::copy_file(imagePath, longPath);
    ASSERT_GT(longPath.size(), 100u);
    std::vector<uint8_t> buffer(512);
    EXPECT_TRUE(DMedia(longPath, 512, 8).readSector(3, 1, buffer));
    EXPECT_EQ(buffer[0], 4);
    EXPECT_TRUE(ReadVolume().readSaveSector(4, 1, 512, buffer, longPath));
    EXPECT_EQ(buffer[0], 5);
}

} // namespace
