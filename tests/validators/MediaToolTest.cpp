// Audio and video files made by Debian's tools at test time, found and sized by their
// rules at both sector sizes.
#include "ByteBuilder.h"
#include "ExternalTool.h"
#include "FixtureFiles.h"
#include "ReadWindow.h"
#include "ValidatorTest.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

namespace {

struct ToolCase {
    const char* name;
    const char* className;
    const char* package;
    // "{out}" stands for the file made, "{in}" for a WAV the test writes, "{python}" for the
    // Python that has the package.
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

// Ten seconds of a 440 Hz tone, 16-bit stereo at 44.1 kHz.
std::vector<uint8_t> toneWav()
{
    constexpr uint32_t kRate = 44100, kFrames = 10 * kRate;
    ByteBuilder b;
    b.text("RIFF").le32(36 + kFrames * 4).text("WAVE");
    b.text("fmt ").le32(16).le16(1).le16(2).le32(kRate).le32(kRate * 4).le16(4).le16(16);
    b.text("data").le32(kFrames * 4);
    for (uint32_t i = 0; i < kFrames; ++i) {
        auto sample = uint16_t(int16_t(12000 * std::sin(2 * 3.14159265358979 * 440 * i / kRate)));
        b.le16(sample).le16(sample);
    }
    return b.take();
}

// The Python whose modules include the case's package (Debian's, which a tool manager's
// python3 ahead on PATH may not see).
std::string pythonWith(const char* module)
{
    for (const char* python : {"python3", "/usr/bin/python3"})
        if (ExternalTool::run({python, "-c", std::string("import ") + module}).ok())
            return python;
    return {};
}

class MediaToolTest : public ValidatorTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(MediaToolTest, IsFoundAndSizedByItsRulesAtBothSectorSizes)
{
    const ToolCase& c = GetParam();
    std::string python;
    if (c.command.front() == "{python}") {
        python = pythonWith("mido");
        if (python.empty())
            GTEST_SKIP() << "no Python with mido (Debian package " << c.package << ")";
    } else if (!ExternalTool::available(c.command.front())) {
        GTEST_SKIP() << c.command.front() << " is not installed (Debian package " << c.package << ")";
    }
    std::string in = dir.write("in.wav", toneWav());
    std::string out = dir.file(std::string("out-") + c.name);
    std::vector<std::string> argv;
    for (std::string a : c.command) {
        for (auto [mark, text] :
            {std::pair<std::string, std::string>{"{out}", out}, {"{in}", in}, {"{python}", python}})
            for (auto at = a.find(mark); at != std::string::npos; at = a.find(mark))
                a.replace(at, mark.size(), text);
        argv.push_back(a);
    }
    auto made = ExternalTool::run(argv);
    ASSERT_TRUE(made.ok()) << made.err;
    auto file = FixtureFiles::readAll(out);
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

std::vector<std::string> ffmpeg(bool video, bool audio, std::vector<std::string> output)
{
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
    if (video)
        argv.insert(argv.end(), {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=4"});
    if (audio)
        argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=8"});
    if (video && audio)
        argv.push_back("-shortest");
    argv.insert(argv.end(), output.begin(), output.end());
    argv.push_back("{out}");
    return argv;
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

// Three tracks of 2500 notes.
const char* kMidiScript = R"(import mido, sys
f = mido.MidiFile(type=1)
for channel in range(3):
    t = mido.MidiTrack()
    f.tracks.append(t)
    t.append(mido.MetaMessage('track_name', name='voice %d' % channel))
    for i in range(2500):
        t.append(mido.Message('note_on', channel=channel, note=40 + i % 40, velocity=64, time=10))
        t.append(mido.Message('control_change', channel=channel, control=7, value=i % 128, time=0))
        t.append(mido.Message('note_off', channel=channel, note=40 + i % 40, velocity=0, time=50))
f.save(sys.argv[1])
)";

INSTANTIATE_TEST_SUITE_P(Formats, MediaToolTest,
    ::testing::Values(ToolCase{"mov", "MovFileCheck", "ffmpeg",
                          ffmpeg(true, true, {"-c:v", "mpeg4", "-c:a", "aac", "-f", "mov"}), plus(512)},
        ToolCase{"mp4", "Mp4FileCheck", "ffmpeg", ffmpeg(true, true, {"-c:v", "mpeg4", "-c:a", "aac", "-f", "mp4"}),
            plus(512)},
        ToolCase{"mp4_faststart", "Mp4FileCheck", "ffmpeg",
            ffmpeg(true, true, {"-c:v", "mpeg4", "-c:a", "aac", "-movflags", "+faststart", "-f", "mp4"}), plus(512)},
        ToolCase{"m4a", "M4aFileCheck", "ffmpeg", ffmpeg(false, true, {"-c:a", "aac", "-f", "ipod"}), plus(512)},
        ToolCase{"m4b", "M4bFileCheck", "ffmpeg", ffmpeg(false, true, {"-c:a", "aac", "-brand", "M4B ", "-f", "mp4"}),
            plus(512)},
        ToolCase{"m4v", "M4vFileCheck", "ffmpeg", ffmpeg(true, false, {"-c:v", "mpeg4", "-f", "ipod"}), plus(512)},
        ToolCase{"3gp", "ThreeGpFileCheck", "ffmpeg", ffmpeg(true, true, {"-c:v", "h263", "-c:a", "aac", "-f", "3gp"}),
            plus(512)},
        ToolCase{"3g2", "ThreeGTwoFileCheck", "ffmpeg",
            ffmpeg(true, true, {"-c:v", "h263", "-c:a", "aac", "-f", "3g2"}), plus(512)},
        // The packs end the file exactly; the walk steps 101 zero bytes behind it before it
        // leaves the stream.
        ToolCase{"mpeg1_program", "MpgFileCheck", "ffmpeg",
            ffmpeg(true, true, {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}), plus(101), true},
        ToolCase{"mpeg2_program", "MpgFileCheck", "ffmpeg",
            ffmpeg(true, true, {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}), plus(101), true},
        ToolCase{"avi", "AviFileCheck", "ffmpeg",
            ffmpeg(true, true, {"-c:v", "mpeg4", "-c:a", "pcm_s16le", "-f", "avi"}), plus(0)},
        ToolCase{"wav", "WavFileCheck", "ffmpeg", ffmpeg(false, true, {"-c:a", "pcm_s16le", "-f", "wav"}), plus(0)},
        // ffmpeg's DATA chunk counts 10 bytes more than it writes; the walk takes the chunk
        // lengths as they stand.
        ToolCase{
            "rm", "RmFileCheck", "ffmpeg", ffmpeg(true, true, {"-c:v", "rv10", "-c:a", "ac3", "-f", "rm"}), plus(10)},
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
        ToolCase{"midi", "MidFileCheck", "python3-mido", {"{python}", "-c", kMidiScript, "{out}"}, plus(0)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
