// A failed read or a stop request in the middle of an audio or video walk: the walk ends
// with the length reached, under the format's end rule. The files have many structures, so
// that where the walk ends shows.
#include "InMemoryDevice.h"
#include "MediaFiles.h"
#include "StopAfterReads.h"
#include "ValidatorRegistry.h"
#include "ValidatorTest.h"

namespace {

struct EndCase {
    const char* name;
    const char* className;
    std::vector<uint8_t> (*file)();
    // The length when a read fails from file offset 81920 on (sectors 28 and later of
    // 4096 bytes), so that the window after the first cannot be read.
    uint64_t afterFailedRead;
    // The reads before the one that fetches that window: the header test's own and the
    // first window.
    int readsBefore;
    // The length when the stop request comes with the read of that window.
    uint64_t afterStop;
    // The length when the stop request comes with the walk's first read.
    uint64_t afterStopAtOnce;
    bool skipsOver = false;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kPath = "/dev/vyn-media";
constexpr uint64_t kFileSector = 8;
constexpr uint64_t kFailingOffset = 20 * 4096;

struct Sized {
    std::optional<uint64_t> length;
    bool skipsOver;
};

// Sizes file at sector 8 of a device of 4096-byte sectors whose bytes from failFrom of the
// file on (failLength of them) fail to read.
Sized sizeWithFailingBytes(
    const char* className, const std::vector<uint8_t>& file, uint64_t failFrom, uint64_t failLength = UINT32_MAX)
{
    std::vector<uint8_t> bytes(kFileSector * 4096);
    bytes.insert(bytes.end(), file.begin(), file.end());
    InMemoryDevice device;
    device.add(kPath, bytes);
    device.failBytes(kPath, kFileSector * 4096 + failFrom, failLength);
    ScanContext context(4096);
    auto check = ValidatorRegistry::find(className)->make(kPath, context);
    std::array<uint8_t, 25> header{};
    std::copy_n(file.begin(), header.size(), header.begin());
    if (!check->isFile(header, kFileSector))
        return {std::nullopt, false};
    uint64_t length = check->fileSizeCalculation(header, kFileSector);
    return {length, context.bSkipFileSize};
}

class MediaWalkEndTest : public ValidatorTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(MediaWalkEndTest, AFailedReadMidWalkEndsWithTheLengthReached)
{
    const EndCase& c = GetParam();
    auto sized = sizeWithFailingBytes(c.className, c.file(), kFailingOffset);
    EXPECT_EQ(sized.length, c.afterFailedRead);
    EXPECT_EQ(sized.skipsOver, c.skipsOver);
    EXPECT_EQ(controller.alerts().size(), 1u) << "the failed read is told once";
}

TEST_P(MediaWalkEndTest, AStopRequestMidWalkEndsWithTheLengthReached)
{
    const EndCase& c = GetParam();
    auto file = c.file();
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        {
            StopAfterReads stop(c.readsBefore + 1);
            bCancelScanning = false;
            ScanContext context(bytesPerSector);
            DiskImage image(0);
            image.put(kFileOffset, file);
            EXPECT_EQ(carve(c.className, image, kFileOffset, context), c.afterStop);
            EXPECT_TRUE(bCancelScanning) << "the stop came during the walk";
            EXPECT_EQ(context.bSkipFileSize, c.skipsOver);
        }
        StopAfterReads stop(c.readsBefore);
        bCancelScanning = false;
        EXPECT_EQ(carveFile(c.className, file, bytesPerSector), c.afterStopAtOnce) << "stopped at the first read";
    }
}

// Where the walks stand when they first need the window past 64 KB, by format: the offset
// of the first structure there, and the end of that structure.
INSTANTIATE_TEST_SUITE_P(Walks, MediaWalkEndTest,
    ::testing::Values(
        // Frames of 32 bytes from 6: the frame at 65542 needs the second window.
        EndCase{"amr", "AmrFileCheck", [] { return MediaFiles::amr(3000, false); }, 65542, 1, 65574, 6},
        // Chunks of 1008 bytes from 38; the one at 65558 (total 65546) needs the second window.
        EndCase{"aiff", "AifFileCheck", [] { return MediaFiles::aiff(200, 1000); }, 65546 + 512, 2, 66554 + 512, 512},
        // Tracks of 3008 bytes from 14: the one at 66190 lies in the second aligned window.
        EndCase{"midi", "MidFileCheck", [] { return MediaFiles::standardMidi(std::vector<uint32_t>(30, 3000)); }, 66190,
            1, 69198, 0},
        // Frames of 417 bytes: the one at 65886.
        EndCase{"mp3", "Mp3FileCheck", [] { return MediaFiles::mp3(300); }, 65886 + 512, 1, 66303 + 512, 512, true},
        // Frames of 417 bytes from 1010: the one at 65645.
        EndCase{"mp3_id3", "Mp3FileCheck", [] { return MediaFiles::mp3(300, 1000); }, 65645, 1, 66062, 0, true},
        // Packs of 2018 bytes after the first of 2033: the one at 66609.
        EndCase{
            "mpeg_program", "MpgFileCheck", [] { return MediaFiles::mpegProgram(40, 2000); }, 66609, 2, 66621, 0, true},
        // Pictures of 3004 bytes from 20: the search from the one at 63104 runs into the second
        // window, where the next is at 66108.
        EndCase{"mpeg_video", "MpgFileCheck", [] { return MediaFiles::mpegVideo(160, 120, 40, 3000); }, 63108, 2, 66112,
            4, true},
        // Atoms of 1000 bytes from 24: the one at 66024.
        EndCase{"mov", "MovFileCheck", [] { return MediaFiles::isoAtoms("qt  ", 100, 1000); }, 66024 + 512, 2,
            67024 + 512, 0},
        EndCase{"m4a", "M4aFileCheck", [] { return MediaFiles::isoAtoms("M4A ", 100, 1000); }, 66024 + 512, 2,
            67024 + 512, 512},
        EndCase{"3gp", "ThreeGpFileCheck", [] { return MediaFiles::isoAtoms("3gp4", 100, 1000); }, 66024 + 512, 1,
            67024 + 512, 512},
        // Chunks of 1000 bytes from 18: the one at 66018.
        EndCase{"rm", "RmFileCheck", [] { return MediaFiles::realMediaChunks(100, 1000); }, 66018, 1, 67018, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValidatorTest, RealAudioWhoseTagCannotBeReadIsTakenWithoutIt)
{
    auto file = MediaFiles::realAudio(100000, 100);
    EXPECT_EQ(sizeWithFailingBytes("RaFileCheck", file, file.size() - 108, 8).length, file.size() - 108);
}

} // namespace
