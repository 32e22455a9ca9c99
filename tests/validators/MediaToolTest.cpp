// Audio and video files made by Debian's tools at test time, found and sized by their
// rules at both sector sizes.
#include "FixtureFiles.h"
#include "MediaToolFiles.h"
#include "ReadWindow.h"
#include "ValidatorTest.h"

#include <algorithm>
#include <functional>

namespace {

struct ToolCase {
    const char* name;
    const char* className;
    const char* package;
    // As MediaToolFiles::make takes it.
    std::vector<std::string> command;
    std::function<uint64_t(uint64_t fileSize, uint32_t bytesPerSector)> length;
    bool skipsOver = false;
    // The first bytes the tool must have written for the case to mean what it says.
    std::vector<uint8_t> startsWith = {};
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

class MediaToolTest : public ValidatorTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(MediaToolTest, IsFoundAndSizedByItsRulesAtBothSectorSizes)
{
    const ToolCase& c = GetParam();
    auto made = MediaToolFiles::make(c.command, c.package, dir, c.name, MediaToolFiles::toneWav(44100, 2, 10));
    if (!made.skip.empty())
        GTEST_SKIP() << made.skip;
    ASSERT_TRUE(made.error.empty()) << made.error;
    const auto& file = made.file;
    ASSERT_GT(file.size(), size_t(ReadWindow::kBytes)) << "the file reaches past the first window";
    ASSERT_TRUE(std::equal(c.startsWith.begin(), c.startsWith.end(), file.begin()));

    DiskImage image(0);
    image.put(kFileOffset, file);
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        ScanContext context(bytesPerSector);
        EXPECT_EQ(carve(c.className, image, kFileOffset, context), c.length(file.size(), bytesPerSector))
            << file.size() << "-byte file";
        EXPECT_EQ(context.bSkipFileSize, c.skipsOver);
    }
    EXPECT_TRUE(controller.alerts().empty());
}

std::function<uint64_t(uint64_t, uint32_t)> plus(uint64_t slack)
{
    return [slack](uint64_t size, uint32_t) { return size + slack; };
}

// Six stray bytes behind the last frame, then a sector more.
uint64_t mp3WithoutTag(uint64_t size, uint32_t bytesPerSector)
{
    return size + 6 + bytesPerSector;
}

INSTANTIATE_TEST_SUITE_P(Formats, MediaToolTest,
    ::testing::Values(ToolCase{"mov", "MovFileCheck", "ffmpeg",
                          MediaToolFiles::ffmpeg(true, true, {"-c:v", "mpeg4", "-c:a", "aac", "-f", "mov"}), plus(512)},
        ToolCase{"mp4", "Mp4FileCheck", "ffmpeg", MediaToolFiles::ffmpeg(true, true, {"-c:v", "mpeg4", "-c:a", "aac", "-f", "mp4"}),
            plus(512)},
        ToolCase{"mp4_faststart", "Mp4FileCheck", "ffmpeg",
            MediaToolFiles::ffmpeg(true, true, {"-c:v", "mpeg4", "-c:a", "aac", "-movflags", "+faststart", "-f", "mp4"}), plus(512)},
        ToolCase{"m4a", "M4aFileCheck", "ffmpeg", MediaToolFiles::ffmpeg(false, true, {"-c:a", "aac", "-f", "ipod"}), plus(512)},
        ToolCase{"m4b", "M4bFileCheck", "ffmpeg", MediaToolFiles::ffmpeg(false, true, {"-c:a", "aac", "-brand", "M4B ", "-f", "mp4"}),
            plus(512)},
        ToolCase{"m4v", "M4vFileCheck", "ffmpeg", MediaToolFiles::ffmpeg(true, false, {"-c:v", "mpeg4", "-f", "ipod"}), plus(512)},
        ToolCase{"3gp", "ThreeGpFileCheck", "ffmpeg", MediaToolFiles::ffmpeg(true, true, {"-c:v", "h263", "-c:a", "aac", "-f", "3gp"}),
            plus(512)},
        ToolCase{"3g2", "ThreeGTwoFileCheck", "ffmpeg",
            MediaToolFiles::ffmpeg(true, true, {"-c:v", "h263", "-c:a", "aac", "-f", "3g2"}), plus(512)},
        // The packs end the file exactly; the walk steps 101 zero bytes behind it before it
        // leaves the stream.
        ToolCase{"mpeg1_program", "MpgFileCheck", "ffmpeg",
            MediaToolFiles::ffmpeg(true, true, {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}), plus(101), true},
        ToolCase{"mpeg2_program", "MpgFileCheck", "ffmpeg",
            MediaToolFiles::ffmpeg(true, true, {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}), plus(101), true},
        ToolCase{"avi", "AviFileCheck", "ffmpeg",
            MediaToolFiles::ffmpeg(true, true, {"-c:v", "mpeg4", "-c:a", "pcm_s16le", "-f", "avi"}), plus(0)},
        ToolCase{"wav", "WavFileCheck", "ffmpeg", MediaToolFiles::ffmpeg(false, true, {"-c:a", "pcm_s16le", "-f", "wav"}), plus(0)},
        // ffmpeg's DATA chunk counts 10 bytes more than it writes; the walk takes the chunk
        // lengths as they stand.
        ToolCase{
            "rm", "RmFileCheck", "ffmpeg", MediaToolFiles::ffmpeg(true, true, {"-c:v", "rv10", "-c:a", "ac3", "-f", "rm"}), plus(10)},
        ToolCase{
            "mp3", "Mp3FileCheck", "lame", {"lame", "--silent", "-b", "128", "{in}", "{out}"}, mp3WithoutTag, true},
        // Fifty stray bytes behind the last frame.
        ToolCase{"mp3_id3v2", "Mp3FileCheck", "lame",
            {"lame", "--silent", "--id3v2-only", "--tt", "A test tone", "--ta", "Nobody", "{in}", "{out}"}, plus(50),
            true},
        ToolCase{"mp3_mpeg2", "Mp3FileCheck", "lame",
            {"lame", "--silent", "--resample", "22.05", "-b", "64", "{in}", "{out}"}, mp3WithoutTag, true,
            {0xFF, 0xF3}},
        // The FORM header is not counted and 512 bytes are added.
        ToolCase{"aiff_comment", "AifFileCheck", "sox",
            {"sox", "-n", "-r", "8000", "-c", "1", "--comment", "made for a test", "-t", "aiff", "{out}", "synth", "10",
                "sine", "440"},
            plus(500)},
        ToolCase{"aifc", "AifFileCheck", "sox",
            {"sox", "-n", "-r", "8000", "-c", "1", "-t", "aifc", "{out}", "synth", "10", "sine", "440"}, plus(500)},
        ToolCase{"wav_sox", "WavFileCheck", "sox",
            {"sox", "-n", "-r", "8000", "-c", "1", "-t", "wav", "{out}", "synth", "10", "sine", "440"}, plus(0)},
        ToolCase{"midi", "MidFileCheck", "python3-mido", {"{python}", "-c", MediaToolFiles::midiScript(2500), "{out}"}, plus(0)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
