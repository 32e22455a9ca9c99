// The TIFF, camera RAW and MPEG validators of the catalogue over files that Debian's tools
// make at test time, and over the real camera and stream files of the shared samples.
#include "CatalogueValidatorRig.h"
#include "ExternalTool.h"
#include "FixtureFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using Answer = CatalogueCodeTable::Answer;
using Bytes = std::vector<uint8_t>;

// The codes pick which validator a case goes to, through the code table that the rig's check()
// calls.
constexpr uint32_t kTiff = 5, kCr2 = 8, kNef = 9, kMrw = 11, kMpg = 19, kMts = 31;
// Hits are checked at sector 100 of a partition that starts at device sector 64, so the file lies
// at device sector 164. With both offsets nonzero, a mix-up of volume-relative and device sectors
// would read zeros instead of the file.
constexpr uint64_t kAt = 100;
constexpr uint64_t kVolumeStart = 64;


struct ToolCase {
    const char* name;
    uint32_t code;
    // "{out}" stands for the file made.
    std::vector<std::string> command;
    const char* package;
    // The length found: the whole file, or none for a stream the validator does not size.
    bool whole = true;
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

// The output is named plainly "out", without an extension, so each case must name its container
// with -f. The picture and tone sources are generated by ffmpeg, which spares an input file.
std::vector<std::string> ffmpeg(bool audio, std::vector<std::string> output)
{
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
        "testsrc=size=160x120:rate=25:duration=2"};
    // The second input has to come before the output options, because ffmpeg applies options to
    // the next file named on the command line.
    if (audio)
        argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=duration=2"});
    argv.insert(argv.end(), output.begin(), output.end());
    argv.push_back("{out}");
    return argv;
}

// The fixed seed makes the noise repeatable. Unlike ffmpeg(), this helper adds no output name: the
// caller's last argument carries it with the "TIFF:" prefix, which sets the format that the
// missing extension can't.
std::vector<std::string> convert(std::vector<std::string> rest)
{
    std::vector<std::string> argv{"convert", "-seed", "5", "-size", "200x150", "xc:gray", "+noise", "Random"};
    argv.insert(argv.end(), rest.begin(), rest.end());
    return argv;
}

// Each tool case runs at each sector size, and every such test makes its own file in its own
// temporary directory.
class CatalogueToolFileTest : public ::testing::TestWithParam<std::tuple<ToolCase, uint32_t>> {
protected:
    void SetUp() override
    {
        const ToolCase& c = std::get<0>(GetParam());
        // A skip here also keeps the test body from running, so a machine without the tool reports
        // a skip and not a failure.
        if (!ExternalTool::available(c.command.front()))
            GTEST_SKIP() << c.command.front() << " is not installed (Debian package " << c.package << ")";
        std::string out = dir.file("out");
        auto run = ExternalTool::run(ExternalTool::withFiles(c.command, {{"{out}", out}}));
        file = FixtureFiles::readAll(out);
        // A failed run and an empty file both skip, with the tool's error text, since neither says
        // anything about the validators.
        if (!run.ok() || file.empty())
            GTEST_SKIP() << c.command.front() << " could not make the " << c.name << " file: " << run.err;
    }

    TempDir dir;
    Bytes file;
};

TEST_P(CatalogueToolFileTest, InAPartitionTheFileIsSizedWhole)
{
    const auto& [c, s] = GetParam();
    // Rounded up, so a partly filled last sector counts: 10000 bytes at 4096 bytes per sector take
    // 3 sectors.
    uint64_t sectors = (file.size() + s - 1) / s;
    // The 200 zero sectors after the file keep its end apart from the area's end. A validator that
    // merely ran to the end of the area would give too large a size.
    CatalogueValidatorRig rig(s, kAt + sectors + 200, kVolumeStart);
    rig.put(kAt, file);
    auto checked = rig.check(c.code, kAt);
    ASSERT_EQ(checked.answer, Answer::Yes);
    // The 188-byte stream is still answered Yes, but with size 0, which also makes the expected
    // skipSize below 0.
    EXPECT_EQ(checked.foundSize, c.whole ? file.size() : 0u);
    EXPECT_TRUE(checked.skipFileSize);
    // Rounded down, unlike the sector count above: a found size of 10000 bytes at 4096 bytes per
    // sector skips 2 sectors, as the third is only partly the file's.
    EXPECT_EQ(checked.skipSize, checked.foundSize / s);
}

// Eight tool cases at two sector sizes give 16 tests, named like tiff_le_512. The case names have
// to stay unique and free of characters other than letters, digits and underscores, or GoogleTest
// rejects them.
INSTANTIATE_TEST_SUITE_P(Tools, CatalogueToolFileTest,
    ::testing::Combine(
        ::testing::Values(ToolCase{"mpeg1_program", kMpg, ffmpeg(true, {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "vcd"}),
                              "ffmpeg"},
            ToolCase{"mpeg2_program", kMpg, ffmpeg(true, {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}), "ffmpeg"},
            ToolCase{"m2ts", kMts,
                ffmpeg(true, {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}),
                "ffmpeg"},
            // Packets of 188 bytes hold no sync byte at 4: no stream of 192-byte packets.
            ToolCase{"mpegts_188", kMts, ffmpeg(false, {"-c:v", "mpeg2video", "-f", "mpegts"}), "ffmpeg", false},
            ToolCase{"tiff_le", kTiff, convert({"-endian", "LSB", "TIFF:{out}"}), "imagemagick"},
            ToolCase{"tiff_be", kTiff, convert({"-endian", "MSB", "TIFF:{out}"}), "imagemagick"},
            ToolCase{"tiff_strips", kTiff, convert({"-define", "tiff:rows-per-strip=8", "TIFF:{out}"}), "imagemagick"},
            ToolCase{"tiff_tiles", kTiff, convert({"-define", "tiff:tile-geometry=64x64", "TIFF:{out}"}),
                "imagemagick"}),
        ::testing::Values(512u, 4096u)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
    });

TEST(CatalogueSampleFilesTest, RealCameraAndStreamFilesAreAccepted)
{
    VYN_NEEDS_SHARED_FIXTURES();
    struct Sample {
        const char* member;
        uint32_t code;
        // The whole file is found; the others' data was cut out of the samples, so their
        // offsets point past the file's end.
        bool whole;
    };
    const Sample samples[] = {
        {"ExifTool.tif", kTiff, true},
        {"Nikon.nef", kNef, true},
        {"CanonRaw.cr2", kCr2, false},
        {"Minolta.mrw", kMrw, false},
        {"M2TS.mts", kMts, true},
    };
    TempDir dir;
    for (uint32_t s : {512u, 4096u}) {
        for (const Sample& sample : samples) {
            // The cases share one test body, so the trace is what tells which sample and sector
            // size failed.
            SCOPED_TRACE(std::string(sample.member) + " " + std::to_string(s));
            auto path = FixtureFiles::unzip("media-samples.zip", std::string("media-samples/") + sample.member, dir.path());
            ASSERT_FALSE(path.empty()) << "media-samples.zip did not unpack (Debian package unzip)";
            Bytes file = FixtureFiles::readAll(path);
            // The area stays at 2000 sectors whatever the file's length. At 512 bytes per sector
            // that leaves 1900 sectors, or 972800 bytes, from the hit to the area's end.
            CatalogueValidatorRig rig(s, 2000, kVolumeStart);
            rig.put(kAt, file);
            auto checked = rig.check(sample.code, kAt);
            // A fatal failure leaves the whole test, so the samples after the failing one are not
            // checked in that run.
            ASSERT_EQ(checked.answer, Answer::Yes);
            // For the cut samples this is the only check of the size, since their true length
            // can't be compared with the shortened file.
            EXPECT_GT(checked.foundSize, 0u);
            if (sample.whole)
                EXPECT_EQ(checked.foundSize, file.size());
        }
    }
}

} // namespace
