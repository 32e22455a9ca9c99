// The audio and video validators over files that Debian's tools make at test time, at both
// sector sizes in a partition and through the whole-disk search with the built-in catalogue,
// and over the shared media samples.
#include "BuiltInCatalogue.h"
#include "CatalogueValidatorRig.h"
#include "FixtureFiles.h"
#include "MediaToolFiles.h"
#include "NewDirStore.h"
#include "PlantedDisk.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Answer = CatalogueCodeTable::Answer;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kAt = 100;
constexpr uint64_t kVolumeStart = 64;

struct ToolCase {
    const char* name;
    uint32_t code;
    const char* package;
    // As MediaToolFiles::make takes it.
    std::vector<std::string> command;
    // The length expected for a file of this size.
    std::function<uint64_t(uint64_t size)> length;
    bool skipFileSize;
    std::string extension = "ext";
    // The code of a validator that must refuse the file (0: none).
    uint32_t refusedBy = 0;
    // The folder the whole-disk search lists it in when not its row's; "" when no built-in
    // row has its header.
    const char* diskFolder = nullptr;
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<std::string> ffmpeg(bool video, bool audio, std::vector<std::string> output)
{
    return MediaToolFiles::ffmpeg(video, audio, output, 10, 20);
}

std::function<uint64_t(uint64_t)> plus(uint64_t slack)
{
    return [slack](uint64_t size) { return size + slack; };
}

// The folder the whole-disk search lists the file in: its catalogue row's extension unless
// the validator names another.
std::string folderOf(const ToolCase& c)
{
    if (c.diskFolder)
        return c.diskFolder;
    if (c.extension != "ext")
        return c.extension + " files";
    switch (c.code) {
    case kWav: return "wav files";
    case kMidi: return "mid files";
    case kMov: return "mov files";
    case kMp3: return "mp3 files";
    case kAvi: return "avi files";
    case k3gpp: return "3gp files";
    case k3gpp2: return "3g2 files";
    case kAiff: return "aif files";
    default: return "mp4 files";
    }
}

class MediaToolFilesTest : public ::testing::TestWithParam<ToolCase> {
protected:
    void SetUp() override
    {
        const ToolCase& c = GetParam();
        // Twenty seconds of a tone, at 44.1 kHz for MPEG 1.
        auto made = MediaToolFiles::make(c.command, c.package, dir, c.name, MediaToolFiles::toneWav(44100, 1, 20));
        if (!made.skip.empty())
            GTEST_SKIP() << made.skip;
        ASSERT_TRUE(made.error.empty()) << made.error;
        file = std::move(made.file);
    }
    TempDir dir;
    Bytes file;
};

TEST_P(MediaToolFilesTest, IsFoundAndSizedAtBothSectorSizes)
{
    const ToolCase& c = GetParam();
    ASSERT_GT(file.size(), 64u * 4096) << "the file reaches past a walk's first window";

    for (uint32_t s : {512u, 4096u}) {
        SCOPED_TRACE(s);
        uint64_t sectors = (file.size() + s - 1) / s;
        CatalogueValidatorRig rig(s, kAt + sectors + 100, kVolumeStart);
        rig.volume().mp3DoneArray = Array::make();
        rig.put(kAt, file);
        auto checked = rig.check(c.code, kAt);
        ASSERT_EQ(checked.answer, Answer::Yes);
        EXPECT_EQ(checked.foundSize, c.length(file.size())) << file.size() << "-byte file";
        EXPECT_EQ(checked.skipFileSize, c.skipFileSize);
        EXPECT_EQ(checked.skipSize, c.skipFileSize ? checked.foundSize / s : 0);
        EXPECT_EQ(checked.extension, c.extension);
        // A file that begins with its first frame or its WAVE header is listed as measured.
        if ((c.code == kMp3 && file[0] == 0xFF) || (c.code == kWav && c.skipFileSize)) {
            ASSERT_FALSE(rig.volume().mp3DoneArray->empty());
            EXPECT_EQ(rig.volume().mp3DoneArray->objectAtIndex(0).number().uint64Value(), kVolumeStart + kAt);
        }
        if (c.refusedBy)
            EXPECT_EQ(rig.check(c.refusedBy, kAt).answer, Answer::No);
    }
}

TEST_P(MediaToolFilesTest, IsFoundAndSizedThroughTheWholeDiskSearch)
{
    const ToolCase& c = GetParam();
    for (uint32_t s : {512u, 4096u}) {
        SCOPED_TRACE(s);
        const uint64_t perSector = s / PlantedDisk::kSector;
        PlantedDisk disk((kAt + (file.size() + s - 1) / s + 100) * perSector);
        disk.plant(folderOf(c), kAt * perSector, file);
        CarvingRig rig(disk.bytes, s);
        BuiltInCatalogue types;
        searchWholeDisk(rig, types.marked);

        if (folderOf(c).empty()) {
            EXPECT_TRUE(rig.childNames().empty());
            continue;
        }
        EXPECT_EQ(rig.childNames(), std::vector<std::string>{folderOf(c)});
        const NewDir* found = foundAt(rig.child(folderOf(c)), kAt);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->fileSize, c.length(file.size())) << file.size() << "-byte file";
        Bytes bytes = rig.bytesOf(found);
        ASSERT_GE(bytes.size(), file.size());
        bytes.resize(file.size());
        EXPECT_TRUE(bytes == file);
        EXPECT_EQ(rig.volume().fileCount, 1u) << ::testing::PrintToString(rig.childNames(rig.child(folderOf(c))));
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, MediaToolFilesTest,
    ::testing::Values(ToolCase{"mov", kMov, "ffmpeg", ffmpeg(true, true, {"-c:v", "mpeg4", "-c:a", "aac", "-f", "mov"}),
                          plus(0), false},
        ToolCase{"mp4", kMp4, "ffmpeg", ffmpeg(true, true, {"-c:v", "mpeg4", "-c:a", "aac", "-f", "mp4"}), plus(0),
            true, "mp4"},
        ToolCase{"mp4_faststart", kMp4, "ffmpeg",
            ffmpeg(true, true, {"-c:v", "mpeg4", "-c:a", "aac", "-movflags", "+faststart", "-f", "mp4"}), plus(0), true,
            "mp4"},
        ToolCase{"m4a", kMp4, "ffmpeg", ffmpeg(false, true, {"-c:a", "aac", "-b:a", "320k", "-f", "ipod"}), plus(0),
            true, "m4a"},
        ToolCase{"m4b", kMp4, "ffmpeg",
            ffmpeg(false, true, {"-c:a", "aac", "-b:a", "320k", "-brand", "M4B ", "-f", "mp4"}), plus(0), true, "mp4"},
        ToolCase{"m4v", kMp4, "ffmpeg", ffmpeg(true, false, {"-c:v", "mpeg4", "-f", "ipod"}), plus(0), true, "m4v"},
        ToolCase{"3gp", k3gpp, "ffmpeg", ffmpeg(true, true, {"-c:v", "h263", "-c:a", "aac", "-f", "3gp"}), plus(0),
            true, "ext", kMp4},
        ToolCase{"3g2", k3gpp2, "ffmpeg", ffmpeg(true, true, {"-c:v", "h263", "-c:a", "aac", "-f", "3g2"}), plus(0),
            true, "ext", kMp4},
        // 2040 bytes past the RIFF chunk's end.
        ToolCase{"avi", kAvi, "ffmpeg", ffmpeg(true, true, {"-c:v", "mpeg4", "-c:a", "pcm_s16le", "-f", "avi"}),
            plus(2040), false},
        ToolCase{"wav", kWav, "ffmpeg", ffmpeg(false, true, {"-c:a", "pcm_s16le", "-f", "wav"}), plus(0), false},
        // MPEG audio in a WAVE file: sized to its last frame and jumped over. On a disk the MP3
        // row's two-byte group is met before the WAVE row's and takes it.
        ToolCase{"wav_mp3", kWav, "ffmpeg", ffmpeg(false, true, {"-c:a", "libmp3lame", "-b:a", "320k", "-f", "wav"}),
            plus(0), true, "ext", 0, "mp3 files"},
        ToolCase{"wav_sox", kWav, "sox",
            {"sox", "-n", "-r", "22050", "-c", "1", "-t", "wav", "{out}", "synth", "10", "sine", "440"}, plus(0),
            false},
        ToolCase{"mp3", kMp3, "lame", {"lame", "--silent", "-b", "320", "{in}", "{out}"}, plus(0), true},
        ToolCase{"mp3_id3v2", kMp3, "lame",
            {"lame", "--silent", "-b", "320", "--id3v2-only", "--tt", "A test tone", "--ta", "Nobody", "{in}",
                "{out}"},
            plus(0), true},
        ToolCase{"mp3_mpeg2", kMp3, "lame", {"lame", "--silent", "--resample", "22.05", "-b", "160", "{in}", "{out}"}, plus(0), true},
        ToolCase{"aiff", kAiff, "sox",
            {"sox", "-n", "-r", "22050", "-c", "1", "--comment", "made for a test", "-t", "aiff", "{out}", "synth",
                "10", "sine", "440"},
            plus(0), false},
        ToolCase{"aifc", kAiff, "sox",
            {"sox", "-n", "-r", "22050", "-c", "1", "-t", "aifc", "{out}", "synth", "10", "sine", "440"}, plus(0),
            false, "ext", 0, ""},
        // Two bytes past the last track.
        ToolCase{"midi", kMidi, "python3-mido", {"{python}", "-c", MediaToolFiles::midiScript(10000), "{out}"}, plus(2), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediaSamplesTest, TheSharedSamplesAreAcceptedByTheirValidators)
{
    VYN_NEEDS_SHARED_FIXTURES();
    TempDir dir;
    struct {
        const char* member;
        uint32_t code;
        const char* extension;
        bool accepted = true;
    } samples[] = {
        {"AIFF.aif", kAiff, "ext"},
        // Its sound cut out, one frame is left behind the tag: fewer than the ten a file needs.
        {"MP3.mp3", kMp3, "ext", false},
        {"QuickTime.mov", kMov, "ext"},
        {"QuickTime.m4a", kMp4, "m4a"},
        {"RIFF.avi", kAvi, "ext"},
        {"RIFF.wav", kWav, "ext"},
    };
    auto first = FixtureFiles::unzip("media-samples.zip", std::string("media-samples/") + samples[0].member, dir.path());
    ASSERT_FALSE(first.empty()) << "media-samples.zip did not unpack (Debian package unzip)";
    for (auto& sample : samples) {
        SCOPED_TRACE(sample.member);
        Bytes file = FixtureFiles::readAll(first.parent_path() / sample.member);
        ASSERT_FALSE(file.empty());
        CatalogueValidatorRig rig(512, kAt + file.size() / 512 + 200, kVolumeStart);
        rig.volume().mp3DoneArray = Array::make();
        rig.put(kAt, file);
        auto checked = rig.check(sample.code, kAt);
        ASSERT_EQ(checked.answer, sample.accepted ? Answer::Yes : Answer::No);
        if (sample.accepted) {
            EXPECT_GT(checked.foundSize, 0u);
            EXPECT_EQ(checked.extension, sample.extension);
        }
    }
}

} // namespace
