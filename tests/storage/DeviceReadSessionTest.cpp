/*
 * Checks that reads made while a DeviceReadSession is alive go through its one open descriptor and
 * still behave as they would without it. The main tests run a fixed set of requests for each kind
 * of read, first without a session and then with one, and compare bytes, results, alerts and log
 * lines as one Outcome. Others cover a device that is replaced under its name, sessions nested on
 * one thread, bytes served from memory, and reading ahead on another thread. Devices in memory
 * count opens and reads; loop devices and image files show the same on real descriptors.
 */
#include "CountedPosixDevice.h"
#include "DMedia.h"
#include "DevicePolicy.h"
#include "DeviceReadSession.h"
#include "InMemoryDevice.h"
#include "LogCapture.h"
#include "LoopDevice.h"
#include "OpenDescriptors.h"
#include "ReadVolume.h"
#include "RecordingController.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <thread>

namespace {

constexpr uint64_t kSectors = 64;

// Sector n starts with 7 * n + seed, cut to a byte, so both a wrong sector and a wrong disk show.
// The first byte of sector 2 is 14 + 4 = 18 with seed 4 and 23 with seed 9.
uint8_t patternByte(uint64_t at, uint8_t seed)
{
    return static_cast<uint8_t>(at / 512 * 7 + at % 512 + seed);
}

std::vector<uint8_t> pattern(uint8_t seed, uint64_t sectors = kSectors)
{
    std::vector<uint8_t> bytes(sectors * 512);
    for (uint64_t i = 0; i < bytes.size(); ++i)
        bytes[i] = patternByte(i, seed);
    return bytes;
}

// One kind of read, made as its callers make it.
struct ReadKind {
    // The function is a plain pointer, which lambdas without captures convert to, so the kinds can
    // stand in a constant table and serve as test parameters.
    const char* name;
    bool (*read)(RecordingController&, const std::string& path, uint64_t sector, uint32_t count, std::span<uint8_t>);
};

// The first three kinds make a new DMedia for each read, so a session can reach them only through
// the path, not through an object. The last two take the sector size and the path with each call.
const ReadKind kKinds[] = {
    {"Scan",
        [](RecordingController&, const std::string& p, uint64_t s, uint32_t n, std::span<uint8_t> b) {
            return DMedia(p, 512, kSectors).readSector(s, int(n), b);
        }},
    {"Preview",
        [](RecordingController&, const std::string& p, uint64_t s, uint32_t n, std::span<uint8_t> b) {
            return DMedia(p, 512, kSectors).readPreviewSector(s, int(n), b);
        }},
    {"Save",
        [](RecordingController&, const std::string& p, uint64_t s, uint32_t n, std::span<uint8_t> b) {
            return DMedia(p, 512, kSectors).readSaveSector(s, int(n), b);
        }},
    {"Validator",
        [](RecordingController&, const std::string& p, uint64_t s, uint32_t n, std::span<uint8_t> b) {
            return ReadVolume().readSaveSector(s, n, 512, b, p);
        }},
    {"Silent",
        [](RecordingController& c, const std::string& p, uint64_t s, uint32_t n, std::span<uint8_t> b) {
            return c.readSaveSector(s, n, 512, b, p);
        }},
};

void PrintTo(const ReadKind& k, std::ostream* os)
{
    *os << k.name;
}

// Everything a read gave and told: the result, the bytes, the controller calls with the
// alerts' texts, and the log lines.
struct Outcome {
    // Two outcomes are equal only if all three fields are, so one comparison also catches an alert
    // or a log line too many.
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::vector<std::string> told;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os)
{
    *os << (o.ok ? "ok" : "failed") << ", " << o.bytes.size() << " bytes";
    for (const std::string& t : o.told)
        *os << "; " << t;
}

// The requests every comparison makes: whole sectors, a run, one across the device's end,
// one wholly past it, and a count of 0.
struct Request {
    uint64_t sector;
    uint32_t count;
};
// The disk has 64 sectors, so {62, 4} asks for 62 to 65, of which the last two do not exist. Tests
// use entries 0 and 1 by index: the first must succeed on a sound disk, and the second covers
// sector 5, which is made to fail.
const Request kRequests[] = {{0, 1}, {5, 3}, {62, 4}, {kSectors, 1}, {3, 0}};

class ReadCapture {
public:
    Outcome read(const ReadKind& kind, const std::string& path, Request r)
    {
        // The controller is emptied for each read, but the log keeps growing, so only the lines
        // after this point belong to the read.
        controller.clear();
        size_t linesBefore = log.lines().size();
        Outcome o;
        // All four sectors are compared whatever the count, so bytes a read should leave alone
        // count too. A request for more than 4 sectors needs a larger buffer.
        o.bytes.assign(4 * 512, 0xEE);
        o.ok = kind.read(controller, path, r.sector, r.count, o.bytes);
        for (const auto& call : controller.calls())
            o.told.push_back(call.name);
        for (const AlertRequest& a : controller.alerts())
            o.told.push_back(a.title + ": " + a.formattedMessage());
        // Both iterators below must come from the same container, hence the local variable.
        auto lines = log.lines();
        o.told.insert(o.told.end(), lines.begin() + std::ptrdiff_t(linesBefore), lines.end());
        return o;
    }
    std::vector<Outcome> readAll(const ReadKind& kind, const std::string& path)
    {
        std::vector<Outcome> all;
        for (Request r : kRequests)
            all.push_back(read(kind, path, r));
        return all;
    }

    RecordingController controller;
    LogCapture log;
};

enum class Medium { ImageFile, LoopDevice };

class SessionReadKindTest : public ::testing::TestWithParam<std::tuple<Medium, ReadKind>> {
protected:
    // One of the media is a plain image file, which the policy refuses unless this is set.
    void SetUp() override { DevicePolicy::setAcceptImageFiles(true); }
    void TearDown() override { DevicePolicy::setAcceptImageFiles(false); }

    const ReadKind& kind() const { return std::get<1>(GetParam()); }

    TempDir dir;
    ReadCapture capture;
};

TEST_P(SessionReadKindTest, GivesTheSameBytesAndResultsThroughOneDescriptor)
{
    std::string path = dir.write("disk.img", pattern(1));
    std::unique_ptr<LoopDevice> loop;
    if (std::get<0>(GetParam()) == Medium::LoopDevice) {
        if (std::string why = LoopDevice::whyUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        // The loop device is laid over the same image, so both media must give the same bytes.
        loop = std::make_unique<LoopDevice>(path, LoopDevice::DirectIo);
        if (loop->device().empty())
            GTEST_SKIP() << "no loop device could be attached: " << loop->error();
        path = loop->device();
    }
    std::vector<Outcome> without = capture.readAll(kind(), path);
    // Without this check, two runs that failed alike would pass as equal.
    ASSERT_TRUE(without[0].ok);
    ASSERT_EQ(without[0].bytes[511], patternByte(511, 1));

    // Set up only after the first run, so the opens of the reads without a session are not
    // counted.
    CountedPosixDevice counted;
    {
        // The inner block ends the session before the last check, which looks for a descriptor
        // left open.
        DeviceReadSession session(path);
        ASSERT_TRUE(session.isOpen());
        EXPECT_EQ(OpenDescriptors::on(path), 1);
        EXPECT_EQ(capture.readAll(kind(), path), without);
        EXPECT_EQ(counted.opens(), 1) << "every read went through the session's descriptor";
    }
    EXPECT_EQ(OpenDescriptors::on(path), 0) << "the session closed its descriptor";
}

// Two media and five kinds make ten tests.
INSTANTIATE_TEST_SUITE_P(Reads, SessionReadKindTest,
    ::testing::Combine(::testing::Values(Medium::ImageFile, Medium::LoopDevice), ::testing::ValuesIn(kKinds)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == Medium::ImageFile ? "ImageFile" : "LoopDevice")
            + std::get<1>(info.param).name;
    });

// A failing device in memory: each kind's failure rule, with and without a session.
class SessionFailureTest : public ::testing::TestWithParam<ReadKind> {
protected:
    InMemoryDevice memory;
    ReadCapture capture;
    const std::string disk = "/dev/sdq";
};

TEST_P(SessionFailureTest, AFailedReadAppliesTheReadsOwnRule)
{
    memory.add(disk, pattern(2));
    memory.failBytes(disk, 5 * 512, 512);
    // How a failed read is reported may depend on whether the controller still lists the disk, so
    // both cases are compared.
    for (bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed" : "gone");
        capture.controller.listPaths(listed ? std::vector<std::string>{disk} : std::vector<std::string>{});
        std::vector<Outcome> without = capture.readAll(GetParam(), disk);
        ASSERT_FALSE(without[1].ok) << "sector 5 fails";
        // The session ends with this pass of the loop, so the next pass takes its first outcomes
        // without one again.
        DeviceReadSession session(disk);
        EXPECT_EQ(capture.readAll(GetParam(), disk), without);
    }
}

TEST_P(SessionFailureTest, ASessionThatCouldNotOpenFailsEachReadAsTheOpenFailed)
{
    // The disk has not been added yet, so both this read and the session's open find no such path.
    const Request r{0, 1};
    Outcome without = capture.read(GetParam(), disk, r);
    ASSERT_FALSE(without.ok);
    DeviceReadSession session(disk);
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(session.openError(), ENOENT);
    // Now the path could be opened, and a read that tried would succeed. An outcome equal to the
    // earlier failure shows that the session's failed open still stands.
    memory.add(disk, pattern(3));
    EXPECT_EQ(capture.read(GetParam(), disk, r), without) << "the session never opens the path again";
}

INSTANTIATE_TEST_SUITE_P(Reads, SessionFailureTest, ::testing::ValuesIn(kKinds),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceReadSession, ADeviceGoneIsNotReplacedByTheOneThatTakesItsName)
{
    InMemoryDevice memory;
    RecordingController controller;
    LogCapture log;
    const std::string disk = "/dev/sdq";
    memory.add(disk, pattern(4));
    DMedia media(disk, 512, kSectors);
    std::vector<uint8_t> buffer(512);
    {
        DeviceReadSession session(disk);
        auto first = session.identity();
        ASSERT_TRUE(media.readSector(1, 1, buffer));
        EXPECT_EQ(buffer[0], patternByte(512, 4));

        // The name is free for a moment and then belongs to a disk with another seed. The session
        // still holds the old one, so the next read has to fail rather than follow the name.
        memory.detach(disk);
        memory.add(disk, pattern(9));
        EXPECT_FALSE(media.readSector(2, 1, buffer));
        // The buffer held sector 1 of the old disk, so the failed read has cleared it.
        EXPECT_EQ(buffer, std::vector<uint8_t>(512, 0)) << "nothing of the new device";
        EXPECT_EQ(controller.callNames(), (std::vector<std::string>{"runAlertPanel:", "terminateApp"}));
        EXPECT_EQ(controller.alerts()[0].title, "! Error");
        EXPECT_EQ(session.identity(), first);
        EXPECT_EQ(memory.opens(), 1);
    }
    EXPECT_EQ(memory.openHandles(), 0);
    // With the session gone the same object opens the name again and gets the second disk: 14 + 9
    // = 23 in the first byte of sector 2.
    ASSERT_TRUE(media.readSector(2, 1, buffer)) << "a read of its own opens the name anew";
    EXPECT_EQ(buffer[0], patternByte(1024, 9));
}

TEST(DeviceReadSession, SessionsServeTheirOwnPathAndThreadAndNestOnTheStack)
{
    InMemoryDevice memory;
    RecordingController controller;
    memory.add("/dev/sda", pattern(5));
    memory.add("/dev/sdb", pattern(6));
    std::vector<uint8_t> buffer(512);
    {
        DeviceReadSession outer("/dev/sda");
        {
            // Joining opens nothing, so the three sessions account for two opens, and the path is
            // still served by the outer one.
            DeviceReadSession same("/dev/sda");
            DeviceReadSession other("/dev/sdb");
            EXPECT_EQ(memory.opens(), 2) << "a session of a path held already joins it";
            EXPECT_EQ(DeviceReadSession::serving("/dev/sda"), &outer);
            EXPECT_EQ(DeviceReadSession::serving("/dev/sdb"), &other);
            EXPECT_EQ(same.identity(), outer.identity());
            EXPECT_TRUE(DMedia("/dev/sda", 512, kSectors).readSector(0, 1, buffer));
            EXPECT_TRUE(DMedia("/dev/sdb", 512, kSectors).readSector(0, 1, buffer));
            EXPECT_EQ(memory.opens(), 2);

            // Sessions are bound to the thread that made them. The read in here finds none and
            // opens the disk itself, which makes the third open.
            std::thread([&] {
                EXPECT_EQ(DeviceReadSession::serving("/dev/sda"), nullptr) << "another thread opens its own";
                std::vector<uint8_t> mine(512);
                EXPECT_TRUE(DMedia("/dev/sda", 512, kSectors).readSector(0, 1, mine));
            }).join();
            EXPECT_EQ(memory.opens(), 3);
        }
        // Only the session on /dev/sdb had a descriptor of its own to close; the end of the joined
        // one must not close the one it shared.
        EXPECT_EQ(memory.openHandles(), 1);
        EXPECT_EQ(DeviceReadSession::serving("/dev/sda"), &outer) << "the joined session left the outer one bound";
        EXPECT_EQ(DeviceReadSession::serving("/dev/sdb"), nullptr);
        EXPECT_TRUE(DMedia("/dev/sdb", 512, kSectors).readSector(0, 1, buffer));
        EXPECT_EQ(memory.opens(), 4) << "outside its session a path is opened for each read";
    }
    EXPECT_EQ(memory.openHandles(), 0);
    EXPECT_EQ(DeviceReadSession::serving("/dev/sda"), nullptr);
}

TEST(DeviceReadSession, KeptBytesServeTheReadsThatLieWhollyInsideThem)
{
    InMemoryDevice memory;
    RecordingController controller;
    memory.add("/dev/sda", pattern(3));
    DMedia media("/dev/sda", 512, kSectors);
    // The fill differs from what the disk holds there, so the bytes show whether a read was served
    // from memory.
    std::vector<uint8_t> kept(4 * 512, 0xAB); // stands for sectors 8 to 11, as a chunk read them
    std::vector<uint8_t> buffer(2 * 512);
    DeviceReadSession session("/dev/sda");
    {
        DeviceReadSession joined("/dev/sda");
        // The offset is in bytes: the kept range runs from 4096 to 6143. It is set through a
        // joined session that ends before the reads, so the range has to stay with the outer one.
        joined.serveFrom(8 * 512, kept); // through a joined session, as the carving's
    }
    const int reads = memory.reads();
    ASSERT_TRUE(ReadVolume().readSaveSector(9, 2, 512, buffer, "/dev/sda"));
    EXPECT_EQ(buffer, std::vector<uint8_t>(2 * 512, 0xAB));
    EXPECT_EQ(memory.reads(), reads) << "served from memory";
    // Sectors 11 and 12 are asked for and only 11 is kept. The read is not put together from two
    // sources: the device gives all of it, in one read, so the first byte is 77 + 3 = 80 and not
    // 0xAB.
    ASSERT_TRUE(media.readSector(11, 2, buffer)) << "half outside: from the device";
    EXPECT_EQ(buffer[0], patternByte(11 * 512, 3));
    EXPECT_EQ(memory.reads(), reads + 1);
    // An empty range ends the serving from memory, and sector 9 comes from the device again.
    session.serveFrom(0, {});
    ASSERT_TRUE(media.readSector(9, 1, buffer));
    EXPECT_EQ(buffer[0], patternByte(9 * 512, 3));
}

TEST(DeviceReadSession, ReadAheadReadsTheHeldDeviceFromAnotherThread)
{
    InMemoryDevice memory;
    memory.add("/dev/sda", pattern(2));
    DeviceReadSession session("/dev/sda");
    std::vector<uint8_t> kept(512, 0xCD);
    // The kept bytes cover the very sector that is read ahead, so they would show up if readAhead
    // used them.
    session.serveFrom(0, kept);
    std::vector<uint8_t> into(512);
    DeviceReadOutcome out;
    // The thread has no session of its own and still uses the held descriptor, as the single open
    // confirms. The join comes before out and into are looked at.
    std::thread([&] { out = session.readAhead(0, into); }).join();
    EXPECT_TRUE(out.ok);
    // Byte 1 of sector 0 is 0 + 1 + 2 = 3.
    EXPECT_EQ(into[1], patternByte(1, 2)) << "the device's bytes, not the kept ones";
    EXPECT_EQ(memory.opens(), 1);
    // A session that could not open its path reports a failed read here as well.
    DeviceReadSession missing("/dev/sdz");
    EXPECT_FALSE(missing.readAhead(0, into).ok);
}

// The kernel keeps a loop device that is held open bound to its image; the test unplugs it
// (see LoopDevice::unplug) and points the name the scan opened at another disk.
TEST(DeviceReadSessionOnLoopDevices, ADetachedDiskGivesTheDeviceGoneAlertAndItsNameIsNotReadAgain)
{
    if (std::string why = LoopDevice::whyUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    // 4096 sectors make an image of 2 MiB, which leaves sector 3000, read after the unplugging,
    // far from the one read before it.
    LoopDevice first(dir.write("first.img", pattern(7, 4096)), LoopDevice::DirectIo);
    LoopDevice second(dir.write("second.img", pattern(8, 4096)), LoopDevice::DirectIo);
    if (first.device().empty() || second.device().empty())
        GTEST_SKIP() << "no loop device could be attached: " << first.error() << second.error();
    const std::string firstDevice = first.device();
    // The session gets a symbolic link instead of the device's own path, so the test can point the
    // name at another disk.
    const std::string name = dir.file("disk");
    std::filesystem::create_symlink(firstDevice, name);

    RecordingController controller;
    LogCapture log;
    DMedia media(name, 512, 4096);
    std::vector<uint8_t> buffer(512);
    {
        DeviceReadSession session(name);
        ASSERT_TRUE(session.isOpen());
        ASSERT_TRUE(media.readSector(0, 1, buffer));
        EXPECT_EQ(buffer[9], patternByte(9, 7));

        // The order matters: the first disk goes while the session holds it, and only then does
        // the name lead to the second.
        ASSERT_TRUE(first.unplug());
        std::filesystem::remove(name);
        std::filesystem::create_symlink(second.device(), name);
        EXPECT_FALSE(media.readSector(3000, 1, buffer));
        EXPECT_EQ(buffer, std::vector<uint8_t>(512, 0)) << "nothing of the disk that took the name";
        EXPECT_EQ(controller.callNames(), (std::vector<std::string>{"runAlertPanel:", "terminateApp"}));
        ASSERT_FALSE(controller.alerts().empty());
        EXPECT_EQ(controller.alerts()[0].title, "! Error");
        EXPECT_EQ(log.lines().size(), 2u);
        // The descriptor is still that of the first device, so the failed read did not make the
        // session open anything else.
        EXPECT_EQ(OpenDescriptors::on(firstDevice), 1);
    }
    EXPECT_EQ(OpenDescriptors::on(firstDevice), 0);
    ASSERT_TRUE(media.readSector(3000, 1, buffer));
    // The seeds are 7 and 8, so the first byte of sector 3000 differs by one between the disks: 15
    // on the first and 16 on the second.
    EXPECT_EQ(buffer[0], patternByte(3000 * 512, 8)) << "a read of its own opens what the name now names";
}

} // namespace
