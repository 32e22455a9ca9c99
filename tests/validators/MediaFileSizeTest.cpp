// Hand-built audio and video files of every new format, found and sized by their rules at
// both sector sizes, at a place of the disk and across the disk's 64 KB boundary, and with
// structure headers across the end of the first window.
#include "ByteBuilder.h"
#include "MediaFiles.h"
#include "ReadWindow.h"
#include "ValidatorTest.h"

#include <functional>

namespace {

struct SizeCase {
    const char* name;
    const char* className;
    std::function<std::vector<uint8_t>()> file;
    // The length the rules give, from the file and the sector size.
    std::function<uint64_t(const std::vector<uint8_t>&, uint32_t)> length;
    bool skipsOver = false;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class MediaFileSizeTest : public ValidatorTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(MediaFileSizeTest, IsFoundAndSizedByItsRules)
{
    const SizeCase& c = GetParam();
    auto file = c.file();
    ASSERT_GT(file.size(), size_t(ReadWindow::kBytes)) << "every case reaches past the first window";
    // 61440 lies 4 KB before the disk's 64 KB boundary.
    for (uint64_t offset : {uint64_t(kFileOffset), uint64_t(61440)}) {
        for (uint32_t bytesPerSector : {512u, 4096u}) {
            SCOPED_TRACE(testing::Message() << "at " << offset << ", " << bytesPerSector << "-byte sectors");
            DiskImage image(0);
            image.put(offset, file);
            ScanContext context(bytesPerSector);
            EXPECT_EQ(carve(c.className, image, offset, context), c.length(file, bytesPerSector));
            EXPECT_EQ(context.bSkipFileSize, c.skipsOver);
        }
    }
    EXPECT_TRUE(controller.alerts().empty());
}

uint64_t fileSize(const std::vector<uint8_t>& file, uint32_t)
{
    return file.size();
}

auto sizePlus(uint64_t slack)
{
    return [slack](const std::vector<uint8_t>& file, uint32_t) { return file.size() + slack; };
}

INSTANTIATE_TEST_SUITE_P(Formats, MediaFileSizeTest,
    ::testing::Values(
        // Six stray zero bytes behind the last frame are taken, then a sector more.
        SizeCase{"mp3", "Mp3FileCheck", [] { return MediaFiles::mp3(300); },
            [](const auto& f, uint32_t bytesPerSector) { return f.size() + 6 + bytesPerSector; }, true},
        // Fifty stray bytes behind the last frame are taken.
        SizeCase{"mp3_id3", "Mp3FileCheck", [] { return MediaFiles::mp3(300, 1000); }, sizePlus(50), true},
        // The program end code counts as a 6-byte packet, then the walk steps 101 zero bytes
        // before it leaves the stream.
        SizeCase{"mpeg_program", "MpgFileCheck", [] { return MediaFiles::mpegProgram(40, 2000); }, sizePlus(103), true},
        SizeCase{
            "mpeg_video", "MpgFileCheck", [] { return MediaFiles::mpegVideo(160, 120, 40, 3000); }, fileSize, true},
        SizeCase{"mov", "MovFileCheck", [] { return MediaFiles::isoMedia("qt  ", 100000); }, sizePlus(512)},
        SizeCase{"mp4", "Mp4FileCheck", [] { return MediaFiles::isoMedia("isom", 100000); }, sizePlus(512)},
        SizeCase{"m4a", "M4aFileCheck", [] { return MediaFiles::isoMedia("M4A ", 100000); }, sizePlus(512)},
        SizeCase{"m4b", "M4bFileCheck", [] { return MediaFiles::isoMedia("M4B ", 100000); }, sizePlus(512)},
        SizeCase{"m4v", "M4vFileCheck", [] { return MediaFiles::isoMedia("M4V ", 100000); }, sizePlus(512)},
        SizeCase{"3gp", "ThreeGpFileCheck", [] { return MediaFiles::isoMedia("3gp4", 100000); }, sizePlus(512)},
        SizeCase{"3g2", "ThreeGTwoFileCheck", [] { return MediaFiles::isoMedia("3g2a", 100000); }, sizePlus(512)},
        SizeCase{"amr", "AmrFileCheck", [] { return MediaFiles::amr(3000, false); }, fileSize},
        SizeCase{"amr_wb", "AmrFileCheck", [] { return MediaFiles::amr(2000, true); }, fileSize},
        // The FORM header is not counted, 512 bytes are added.
        SizeCase{"aiff", "AifFileCheck",
            [] {
                return MediaFiles::aiff({{"COMM", 18}, {"SSND", 100000}});
            },
            sizePlus(500)},
        SizeCase{"midi", "MidFileCheck",
            [] {
                return MediaFiles::standardMidi({40000, 40000});
            },
            fileSize},
        SizeCase{"riff_midi", "MidFileCheck", [] { return MediaFiles::riffMidi(100000); }, fileSize},
        SizeCase{"wav", "WavFileCheck", [] { return MediaFiles::riff("WAVE", 100000); }, fileSize},
        SizeCase{"avi", "AviFileCheck", [] { return MediaFiles::riff("AVI ", 100000); }, fileSize},
        SizeCase{"ra", "RaFileCheck", [] { return MediaFiles::realAudio(100000); }, fileSize},
        SizeCase{"ra_tagged", "RaFileCheck", [] { return MediaFiles::realAudio(100000, 100); }, fileSize},
        SizeCase{"rm", "RmFileCheck", [] { return MediaFiles::realMedia(100000); }, fileSize}),
    [](const auto& info) { return std::string(info.param.name); });

struct StraddleCase {
    const char* name;
    const char* className;
    // A file with a structure header at offset at; empty when the format cannot put one there.
    std::function<std::vector<uint8_t>(uint64_t at)> file;
    uint64_t slack;
};

void PrintTo(const StraddleCase& c, std::ostream* os)
{
    *os << c.name;
}

class MediaStraddleTest : public ValidatorTest, public ::testing::WithParamInterface<StraddleCase> {};

TEST_P(MediaStraddleTest, StructureHeadersAcrossTheWindowEndAreReadWhole)
{
    const StraddleCase& c = GetParam();
    for (uint64_t at : {65533u, 65534u, 65535u}) {
        auto file = c.file(at);
        if (file.empty())
            continue;
        for (uint32_t bytesPerSector : {512u, 4096u}) {
            SCOPED_TRACE(testing::Message() << "at " << at << ", " << bytesPerSector << "-byte sectors");
            EXPECT_EQ(carveFile(c.className, file, bytesPerSector), file.size() + c.slack);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MediaStraddleTest,
    ::testing::Values(
        // Chunks keep even offsets.
        StraddleCase{"aiff", "AifFileCheck",
            [](uint64_t at) {
                return at % 2 ? std::vector<uint8_t>()
                              : MediaFiles::aiff({{"COMM", 18}, {"APPL", uint32_t(at - 46)}, {"SSND", 1000}});
            },
            500},
        StraddleCase{"midi", "MidFileCheck",
            [](uint64_t at) {
                return MediaFiles::standardMidi({uint32_t(at - 22), 1000});
            },
            0},
        StraddleCase{"rm", "RmFileCheck",
            [](uint64_t at) {
                ByteBuilder b;
                b.bytes(MediaFiles::realMediaChunks(1, uint32_t(at - 18)));
                return b.text("DATA").be32(1000).busy(992).take();
            },
            0},
        // A tag that puts the 150th frame there.
        StraddleCase{"mp3_id3", "Mp3FileCheck",
            [](uint64_t at) { return MediaFiles::mp3(200, uint32_t(at - 10 - 150 * 417)); }, 50},
        StraddleCase{"mpeg_program", "MpgFileCheck",
            [](uint64_t at) {
                // One pack of a pack header, the system header and a packet, without its end code.
                auto first = MediaFiles::mpegProgram(1, uint16_t(at - 33));
                first.resize(at);
                ByteBuilder b;
                return b.bytes(first).bytes(MediaFiles::mpegProgram(5, 2000)).take();
            },
            103}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
