/*
 * Checks which paths may be opened for reading: block devices, and regular image files only while
 * a setting allows them. What matters is the kind of the thing opened, not of the name, so one
 * test swaps the name while reads go on. Each source holds its own byte value, so the first byte
 * read tells where it came from. Reads that could block on a FIFO run on a thread of their own and
 * are let go after a time limit.
 */
#include "DevicePolicy.h"
#include "DeviceReads.h"
#include "LoopDevice.h"
#include "OpenDescriptors.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr uint8_t kDeviceByte = 0xD1;
constexpr uint8_t kFileByte = 0xF1;

// A read of the path's first sector: the byte read, or nullopt when the read failed.
std::optional<uint8_t> firstByte(const std::string& path)
{
    // The error code is dropped here: a refusal and a failed read both come out as nullopt, and
    // tests that need the code call the fixture's open.
    std::vector<uint8_t> buffer(512);
    int error = 0;
    if (DeviceReads::readSectors({path, 0, 1, 512, buffer}, error) != DeviceReads::Status::Ok)
        return std::nullopt;
    return buffer[0];
}

// Runs firstByte on its own thread; a read still waiting after a while is let go by opening
// the FIFO at releaser for writing, and counts as hung.
std::optional<std::optional<uint8_t>> firstByteUnlessHung(const std::string& path, const std::string& releaser)
{
    // The two optionals mean different things: an empty outer one is a hang, an empty inner one a
    // read that failed at once. The path is copied into the task.
    auto read = std::async(std::launch::async, [path] { return firstByte(path); });
    if (read.wait_for(10s) == std::future_status::ready)
        return read.get();
    // A writer's open ends the wait of a reader stuck in its own open. O_NONBLOCK makes this open
    // fail, rather than wait in turn, when there is no reader. The thread must be let go in any
    // case, because the future of std::async waits for it when destroyed.
    int fd = ::open(releaser.c_str(), O_WRONLY | O_NONBLOCK);
    read.wait();
    if (fd >= 0)
        ::close(fd);
    return std::nullopt;
}

class DevicePolicyTest : public ::testing::Test {
protected:
    // The setting is shared by the whole process, so it is put back for the tests that follow.
    void TearDown() override { DevicePolicy::setAcceptImageFiles(false); }

    int open(const std::string& path, int& error)
    {
        struct stat st {};
        int fd = DevicePolicy::openForReading(path, st, error);
        // The descriptor is closed straight away; callers may look only at the sign of the number
        // returned.
        if (fd >= 0)
            ::close(fd);
        return fd;
    }

    TempDir dir;
};

TEST_F(DevicePolicyTest, RefusesWhatIsNoDeviceWithoutWaiting)
{
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string image = dir.write("disk.img", std::vector<uint8_t>(512, kFileByte));
    // Counted before the refusals and again after them: an open that is refused once the kind is
    // known must still close its descriptor.
    int before = OpenDescriptors::count();
    for (bool acceptImages : {false, true}) {
        SCOPED_TRACE(acceptImages ? "image files accepted" : "devices only");
        DevicePolicy::setAcceptImageFiles(acceptImages);
        auto fromFifo = firstByteUnlessHung(fifo, fifo);
        ASSERT_TRUE(fromFifo) << "the read of a FIFO waited for a writer";
        EXPECT_FALSE(*fromFifo);
        int error = 0;
        // /dev/zero and /dev/null are character devices, so being a device is not enough. All four
        // give EACCES under both settings.
        for (const std::string& path : {fifo, dir.path().string(), std::string("/dev/zero"), std::string("/dev/null")}) {
            EXPECT_LT(open(path, error), 0) << path;
            EXPECT_EQ(error, EACCES) << path;
        }
        EXPECT_LT(open("relative/disk.img", error), 0);
        EXPECT_LT(open(dir.file("missing"), error), 0);
        EXPECT_EQ(error, ENOENT) << "a missing path is the open's failure";
        // The image file is the one path here whose answer depends on the setting.
        EXPECT_EQ(firstByte(image), acceptImages ? std::optional<uint8_t>(kFileByte) : std::nullopt);
    }
    EXPECT_EQ(OpenDescriptors::count(), before);
}

// A block device: a loop device over an image of kDeviceByte.
class BlockDevicePolicyTest : public DevicePolicyTest {
protected:
    void SetUp() override
    {
        // The tests are skipped, not failed, where loop devices cannot be used.
        if (std::string why = LoopDevice::whyUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        loop = std::make_unique<LoopDevice>(dir.write("device.img", std::vector<uint8_t>(1 << 16, kDeviceByte)));
        if (loop->device().empty())
            GTEST_SKIP() << "no loop device could be attached: " << loop->error();
    }
    // As a member of the derived fixture it is destroyed before the base's dir, which holds its
    // image.
    std::unique_ptr<LoopDevice> loop;
};

TEST_F(BlockDevicePolicyTest, AcceptsABlockDevice)
{
    EXPECT_EQ(firstByte(loop->device()), kDeviceByte);
    std::string link = dir.file("disk");
    std::filesystem::create_symlink(loop->device(), link);
    EXPECT_EQ(firstByte(link), kDeviceByte) << "a name that leads to a block device";
}

// The other kind the path flips to.
enum class Other { RegularFile, Fifo };

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in failure
// messages.
void PrintTo(Other o, std::ostream* os)
{
    *os << (o == Other::Fifo ? "FIFO" : "regular file");
}

// The base is a fixture already, so the parameter comes through WithParamInterface; TestWithParam
// would bring in Test a second time.
class FlippingPathTest : public BlockDevicePolicyTest, public ::testing::WithParamInterface<Other> {};

// The path is renamed back and forth between the block device and the other kind while
// reads go on: a check of the name before the open would now and then pass the other.
TEST_P(FlippingPathTest, NeverReadsTheOtherAndNeverWaits)
{
    const std::string path = dir.file("flipping");
    const std::string other = dir.file("other.keep");
    if (GetParam() == Other::Fifo)
        ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
    else
        dir.write("other.keep", std::vector<uint8_t>(512, kFileByte));
    std::filesystem::create_symlink(loop->device(), path);

    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        const std::string next = dir.file("next");
        // The path starts at the device, so the first change is to the other kind. The new name is
        // made aside and renamed over the path in one step, so the path exists throughout and a
        // failed read is not just a missing file.
        for (bool toDevice = false; !stop; toDevice = !toDevice) {
            // Errors are collected here and not thrown, since an exception leaving the thread
            // would end the program.
            std::error_code ec;
            // Creating a link fails on a name that exists, so what a failed turn left behind goes
            // first.
            std::filesystem::remove(next, ec);
            if (toDevice)
                std::filesystem::create_symlink(loop->device(), next, ec);
            else
                std::filesystem::create_hard_link(other, next, ec); // the FIFO stays reachable to let a reader go
            std::filesystem::rename(next, path, ec);
        }
    });
    int fromDevice = 0, failed = 0, fromOther = 0, hung = 0;
    // One hang ends the loop, as each costs the full ten seconds.
    for (int i = 0; i < 1500 && !hung; ++i) {
        auto read = firstByteUnlessHung(path, other);
        if (!read)
            ++hung;
        else if (!*read)
            ++failed;
        else if (**read == kDeviceByte)
            ++fromDevice;
        else
            ++fromOther;
    }
    // The thread must be joined before the test can return, so the loop above counts and asserts
    // nothing.
    stop = true;
    flipper.join();
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(fromOther, 0) << "reads of the other kind: " << fromOther;
    // Both counts have to be above 0, or the path was not seen in both states and the zeros above
    // prove little.
    EXPECT_GT(fromDevice, 0);
    EXPECT_GT(failed, 0) << "the path was the other kind now and then";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FlippingPathTest, ::testing::Values(Other::RegularFile, Other::Fifo),
    [](const auto& info) { return std::string(info.param == Other::Fifo ? "Fifo" : "RegularFile"); });

} // namespace
