// The still-image validators over files that Debian's tools make at test time, whole and
// damaged, at both sector sizes, in the middle of a partition's block area and at its end.
#include "ByteBuilder.h"
#include "FixtureFiles.h"
#include "CatalogueValidatorRig.h"
#include "ExternalTool.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

using Answer = CatalogueCodeTable::Answer;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kAt = 100;
constexpr uint64_t kVolumeStart = 64;

struct ToolCase {
    const char* name;
    uint32_t code;
    // "{out}" and "{in}" stand for the files; {in} is a PPM of 400 × 300, or for png2icns a
    // PNG of 128 × 128.
    std::vector<std::string> command;
    // A JPEG's baseline frame, for its estimate; 0 × 0 for another kind.
    uint32_t width = 0;
    uint32_t height = 0;
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* packageOf(const std::string& tool)
{
    return tool == "cjpeg" ? "libjpeg-turbo-progs" : tool == "png2icns" ? "icnsutils" : "imagemagick";
}

std::vector<std::string> noise(const char* size, std::vector<std::string> rest)
{
    std::vector<std::string> argv{"convert", "-seed", "7", "-size", size, "xc:gray", "+noise", "Random", "-strip"};
    argv.insert(argv.end(), rest.begin(), rest.end());
    return argv;
}


uint32_t be32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The offset of a JPEG's first scan data: past the first start-of-scan segment.
size_t jpegScanData(const Bytes& jpeg)
{
    for (size_t at = 2; at + 4 <= jpeg.size(); at += 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]))
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA)
            return at + 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    return 0;
}

// The offsets of a PNG's chunks after IHDR, from its bytes in memory.
std::vector<size_t> pngChunks(const Bytes& png)
{
    std::vector<size_t> chunks;
    for (size_t at = 33; at + 8 <= png.size(); at += size_t(be32(png, at)) + 12)
        chunks.push_back(at);
    return chunks;
}

class ImageToolFilesTest : public ::testing::TestWithParam<std::tuple<ToolCase, uint32_t>> {
protected:
    void SetUp() override
    {
        const ToolCase& c = std::get<0>(GetParam());
        const std::string& tool = c.command.front();
        if (!ExternalTool::available(tool))
            GTEST_SKIP() << tool << " is not installed (Debian package " << packageOf(tool) << ")";
        std::string in = tool == "png2icns" ? iconInput() : dir.write("in.ppm", ppm(400, 300));
        std::string out = dir.file("out");
        auto run = ExternalTool::run(ExternalTool::withFiles(c.command, {{"{out}", out}, {"{in}", in}}));
        file = FixtureFiles::readAll(out);
        if (!run.ok() || file.empty())
            GTEST_SKIP() << tool << " could not make the " << c.name << " file: " << run.err;
    }

    std::string iconInput()
    {
        std::string png = dir.file("icon.png");
        ExternalTool::run(
            {"convert", "-seed", "3", "-size", "128x128", "xc:gray", "+noise", "Random", "-strip", "PNG32:" + png});
        return png;
    }

    static Bytes ppm(int width, int height)
    {
        ByteBuilder b;
        b.text("P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n");
        b.busy(size_t(width) * height * 3, 11);
        return b.take();
    }

    const ToolCase& tool() const { return std::get<0>(GetParam()); }
    uint32_t sector() const { return std::get<1>(GetParam()); }
    uint64_t fileSectors() const { return (file.size() + sector() - 1) / sector(); }

    TempDir dir;
    Bytes file;
};

TEST_P(ImageToolFilesTest, InTheMiddleOfTheAreaTheWholeFileIsFound)
{
    CatalogueValidatorRig rig(sector(), kAt + fileSectors() + 500, kVolumeStart);
    rig.put(kAt, file);
    auto checked = rig.check(tool().code, kAt);
    ASSERT_EQ(checked.answer, Answer::Yes);
    EXPECT_EQ(checked.foundSize, file.size());
    bool jumps = tool().code != kBmp && tool().code != kIcns;
    EXPECT_EQ(checked.skipFileSize, jumps);
    EXPECT_EQ(checked.skipSize, jumps ? file.size() / sector() : 0);
}

TEST_P(ImageToolFilesTest, AtTheAreasEnd)
{
    CatalogueValidatorRig rig(sector(), kAt + fileSectors(), kVolumeStart);
    // What follows on the disk is no part of the file.
    rig.put(kAt + fileSectors(), Bytes(4 * sector(), 0x21));
    rig.put(kAt, file);
    auto checked = rig.check(tool().code, kAt);
    ASSERT_EQ(checked.answer, Answer::Yes);
    if (tool().code != kJpg) {
        EXPECT_EQ(checked.foundSize, file.size());
        return;
    }
    // The end search reads no window that reaches the area's end: the estimate from the
    // scan's data on, or when that reaches the area's end, up to one sector before it.
    const uint64_t s = sector();
    const uint64_t data = jpegScanData(file) / s;
    const uint64_t estimate = uint64_t(tool().width) * tool().height * 3 / 2 / s;
    const uint64_t left = fileSectors();
    EXPECT_EQ(checked.foundSize, data + estimate < left ? (data + estimate) * s : (left - 1) * s);
    EXPECT_FALSE(checked.skipFileSize);
}

// The formats whose length comes from a walk over the file.
class WalkedToolFileTest : public ImageToolFilesTest {};

TEST_P(WalkedToolFileTest, TruncatedCopy)
{
    const uint64_t cut = file.size() * 3 / 5;
    CatalogueValidatorRig rig(sector(), kAt + fileSectors() + 500, kVolumeStart);
    rig.put(kAt, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
    auto checked = rig.check(tool().code, kAt);
    ASSERT_EQ(checked.answer, Answer::Yes);
    switch (tool().code) {
    case kJpg:
        // No end marker: the estimate, and no jump.
        EXPECT_EQ(checked.foundSize % sector(), 0u);
        EXPECT_GE(checked.foundSize, uint64_t(tool().width) * tool().height * 3 / 2 / sector() * sector());
        EXPECT_FALSE(checked.skipFileSize);
        break;
    case kGif:
        // The sub-block walk ends in the zeros after the cut, then 2048 zeros of padding.
        EXPECT_GE(checked.foundSize, cut);
        EXPECT_LE(checked.foundSize, cut + 256 + 2049);
        break;
    case kPng:
        // The chunk the cut falls in is stepped over by its length; the zeros after it end the walk.
        EXPECT_GE(checked.foundSize, cut);
        EXPECT_LT(checked.foundSize, file.size());
        break;
    }
}

TEST_P(WalkedToolFileTest, AReadFailingMidWalkEndsIt)
{
    const uint32_t s = sector();
    uint64_t failing = fileSectors() / 2;
    size_t chunk = 0;
    if (tool().code == kPng) {
        // The walk reads chunk headers only: fail the middle one's sector, with the header
        // before it in an earlier window.
        auto chunks = pngChunks(file);
        size_t middle = chunks.size() / 2;
        if (middle == 0 || chunks[middle] - chunks[middle - 1] < 2 * s)
            GTEST_SKIP() << "chunks too close together";
        chunk = chunks[middle];
        failing = chunk / s;
    }
    if (failing < 2)
        GTEST_SKIP() << "a file of " << fileSectors() << " sectors";
    CatalogueValidatorRig rig(s, kAt + fileSectors() + 500, kVolumeStart);
    rig.put(kAt, file);
    rig.failSector(kAt + failing);
    auto checked = rig.check(tool().code, kAt);
    ASSERT_EQ(checked.answer, Answer::Yes);
    EXPECT_LT(checked.foundSize, file.size());
    switch (tool().code) {
    case kJpg:
        // The length reached: the start of the search window that could not be read.
        EXPECT_LE(checked.foundSize, failing * s);
        EXPECT_GT(checked.foundSize + 64 * s, failing * s);
        EXPECT_FALSE(checked.skipFileSize);
        break;
    case kGif:
        // A two-sector window that holds the failing sector could not be read.
        EXPECT_GE(checked.foundSize + 256, (failing - 1) * s);
        EXPECT_LE(checked.foundSize, (failing + 1) * s + 256);
        EXPECT_TRUE(checked.skipFileSize);
        break;
    case kPng:
        EXPECT_EQ(checked.foundSize, chunk);
        EXPECT_TRUE(checked.skipFileSize);
        break;
    }
}

class PngToolFileTest : public ImageToolFilesTest {};

TEST_P(PngToolFileTest, AChunkLengthThatWouldWrapEndsAtTheAreasEnd)
{
    auto chunks = pngChunks(file);
    auto idat = std::find_if(chunks.begin(), chunks.end(),
        [&](size_t at) { return std::string_view(reinterpret_cast<const char*>(&file[at + 4]), 4) == "IDAT"; });
    ASSERT_NE(idat, chunks.end());
    Bytes damaged = file;
    for (int i = 0; i < 4; ++i)
        damaged[*idat + i] = uint8_t(0x7FFFFFF8u >> (24 - 8 * i));
    const uint64_t area = kAt + fileSectors() + 500;
    CatalogueValidatorRig rig(sector(), area, kVolumeStart);
    rig.put(kAt, damaged);
    auto checked = rig.check(kPng, kAt);
    ASSERT_EQ(checked.answer, Answer::Yes);
    EXPECT_EQ(checked.foundSize, (area - kAt) * sector());
}

std::vector<ToolCase> allToolCases()
{
    return {
        {"bmp3", kBmp, noise("211x97", {"BMP3:{out}"})},
        {"bmp", kBmp, noise("320x240", {"-type", "TrueColor", "BMP:{out}"})},
        {"gif", kGif, noise("320x240", {"GIF:{out}"})},
        {"gif_animated", kGif,
            {"convert", "-seed", "3", "-size", "160x120", "-delay", "5", "-loop", "0", "xc:red", "xc:blue", "+noise",
                "Random", "-strip", "GIF:{out}"}},
        {"jpeg", kJpg, noise("400x300", {"-quality", "92", "JPEG:{out}"}), 400, 300},
        {"jpeg_comment", kJpg, noise("64x48", {"-set", "comment", "made for a test", "JPEG:{out}"}), 64, 48},
        {"jpeg_progressive", kJpg, noise("64x48", {"-interlace", "JPEG", "JPEG:{out}"})},
        {"cjpeg", kJpg, {"cjpeg", "-quality", "95", "-outfile", "{out}", "{in}"}, 400, 300},
        {"cjpeg_restart", kJpg, {"cjpeg", "-restart", "1", "-outfile", "{out}", "{in}"}, 400, 300},
        {"cjpeg_progressive", kJpg, {"cjpeg", "-progressive", "-quality", "5", "-outfile", "{out}", "{in}"}},
        {"png", kPng, noise("300x200", {"PNG24:{out}"})},
        {"png_gray16", kPng, noise("200x120", {"-colorspace", "Gray", "-depth", "16", "PNG:{out}"})},
        {"png_palette", kPng, noise("120x90", {"PNG8:{out}"})},
        {"icns", kIcns, {"png2icns", "{out}", "{in}"}},
    };
}

std::vector<ToolCase> toolCases(std::initializer_list<uint32_t> codes)
{
    std::vector<ToolCase> cases;
    for (const ToolCase& c : allToolCases())
        if (std::find(codes.begin(), codes.end(), c.code) != codes.end())
            cases.push_back(c);
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<ToolCase, uint32_t>>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
}

const auto kSectorSizes = ::testing::Values(512u, 4096u);

INSTANTIATE_TEST_SUITE_P(Tools, ImageToolFilesTest,
    ::testing::Combine(::testing::ValuesIn(allToolCases()), kSectorSizes), caseName);
INSTANTIATE_TEST_SUITE_P(Tools, WalkedToolFileTest,
    ::testing::Combine(::testing::ValuesIn(toolCases({kJpg, kGif, kPng})), kSectorSizes), caseName);
INSTANTIATE_TEST_SUITE_P(Tools, PngToolFileTest,
    ::testing::Combine(::testing::ValuesIn(toolCases({kPng})), kSectorSizes), caseName);

} // namespace
