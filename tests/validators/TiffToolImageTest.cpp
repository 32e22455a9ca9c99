// TIFF files made by Debian's tools at test time, found and sized at both sector sizes.
#include "CameraAnalysis.h"
#include "ExternalTool.h"
#include "ReadVolume.h"
#include "ValidatorTest.h"

#include <fstream>
#include <iterator>

namespace {

enum class Expect {
    // The plain sum: the tools write no byte that the sum does not count.
    FileSizePlus512,
    // The plain sum, computed below: a pad byte before the directory is not counted.
    PlainSum,
    // A Make makes it a camera TIFF: the camera sum, computed below from the file's bytes.
    CameraSum,
    // DNGVersion: the TIFF class leaves it to the DNG class.
    NotATiff,
};

// One row of the table: how to make a file with outside tools, and which rule gives its length.
struct ToolCase {
    const char* name;
    // Run in order; "{out}" is the file made, "{tmp}" a file between steps.
    std::vector<std::vector<std::string>> steps;
    Expect expect;
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

// Used in skip messages only. A tool that isn't named here, such as convert, is taken to belong to
// imagemagick.
const char* packageOf(const std::string& tool)
{
    if (tool == "tiffcp")
        return "libtiff-tools";
    if (tool == "exiftool")
        return "libimage-exiftool-perl";
    return "imagemagick";
}

// The plain and the camera sums of a file without a Canon preview, over its bytes in memory.
class SumByRule {
public:
    explicit SumByRule(const std::vector<uint8_t>& f) : f_(f), le_(f[0] == 'I') {}

    uint64_t plain() const
    {
        uint64_t total = 8;
        // The next offset follows the last entry, at dir + 2 + 12 × n, and 0 ends the chain. There
        // is no guard against loops, so this suits only files whose chain does end.
        for (uint64_t dir = read(4, 4); dir != 0; dir = read(dir + 2 + 12 * read(dir, 2), 4)) {
            uint64_t n = read(dir, 2);
            total += 12 * n + 6;
            for (uint64_t i = 0; i < n; ++i) {
                auto [tag, type, count, value] = entry(dir, i);
                uint64_t width = size(type, 8), data = count * width;
                // The byte counts are the only values whose contents matter to this sum. They are
                // read from the entry when they take four bytes or less, otherwise from where the
                // value points: two shorts take 2 × 2 = 4 bytes and are still inline.
                if (tag == 279 || tag == 325)
                    for (uint64_t k = 0; k < count; ++k)
                        total += read((data <= 4 ? dir + 2 + 12 * i + 8 : value) + k * width, uint32_t(width));
                if (data > 4)
                    total += data;
            }
        }
        return total + 512;
    }

    uint64_t camera() const
    {
        uint64_t first = read(4, 4), total = 8;
        for (uint64_t dir = first;;) {
            uint64_t n = read(dir, 2), next = read(dir + 2 + 12 * n, 4);
            // The place of the first directory decides for the whole chain: if it is at 513 or
            // more, later directories add their entries as well.
            if (first >= 513)
                total += 12 * n;
            uint64_t lastOffset = 0;
            for (uint64_t i = 0; i < n; ++i) {
                auto [tag, type, count, value] = entry(dir, i);
                bool strips = tag == 273 || tag == 279 || tag == 324 || tag == 325;
                if (next != 0 || !strips) {
                    // The value field is compared as one four-byte number even when it holds data
                    // and no offset. An inline long of 3000 in a directory at 8 therefore counts 4
                    // bytes, and a big-endian short 1 reads as 65536.
                    if (value > dir)
                        total += count * size(type, next != 0 ? 0 : 8);
                    continue;
                }
                if (count >= 2) {
                    // A long has type number 4 and is also four bytes wide, so for it the type
                    // serves as the element size; a short, type 3, needs its own case.
                    uint64_t element = type == 3 ? 2 : type;
                    total += count * element;
                    // Only the last element is wanted. For three longs at 1000 it is read at 1000
                    // + 2 × 4 = 1008.
                    value = read(value + (count - 1) * element, uint32_t(std::min<uint64_t>(element, 4)));
                }
                // Relies on the entries being in ascending tag order, so that an offset tag (273
                // or 324) comes before its byte counts (279 or 325) and lastOffset is set when the
                // strip end is added.
                if (tag == 273 || tag == 324)
                    lastOffset = value;
                else
                    total += lastOffset + value;
            }
            if (next == 0)
                return 512 + total;
            dir = next;
        }
    }

private:
    struct Entry {
        uint16_t tag, type;
        uint64_t count, value;
    };
    // Bytes past the end of the file read as 0, so a bad offset ends a chain instead of reading
    // outside the vector. The bytes 01 02 give 0x0201 in little-endian order and 0x0102 in
    // big-endian.
    uint64_t read(uint64_t at, uint32_t width) const
    {
        uint64_t v = 0;
        for (uint32_t k = 0; k < width; ++k) {
            uint64_t byte = at + k < f_.size() ? f_[at + k] : 0;
            v |= le_ ? byte << (8 * k) : byte << (8 * (width - 1 - k));
        }
        return v;
    }
    // The value is returned as it stands in the last four bytes of the entry; the caller decides
    // whether it is data or an offset.
    Entry entry(uint64_t dir, uint64_t i) const
    {
        uint64_t e = dir + 2 + 12 * i;
        return {uint16_t(read(e, 2)), uint16_t(read(e + 2, 2)), read(e + 4, 4), read(e + 8, 4)};
    }
    // The second argument is the size for types above 12. The plain sum and the last directory of
    // the camera sum pass 8, directories with a successor pass 0.
    static uint64_t size(uint16_t type, uint64_t above)
    {
        static const uint64_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
        return type > 12 ? above : kSizes[type];
    }

    const std::vector<uint8_t>& f_;
    bool le_;
};

class TiffToolImageTest : public ValidatorTest, public ::testing::WithParamInterface<ToolCase> {
protected:
    // Runs the case's steps; empty when one fails.
    std::vector<uint8_t> makeFile(const ToolCase& c)
    {
        std::string out = dir.file(std::string("out-") + c.name + ".tif");
        std::string tmp = dir.file(std::string("tmp-") + c.name + ".tif");
        // The steps depend on each other's files, so the first one that fails ends the work.
        for (const auto& step : c.steps)
            if (!ExternalTool::run(ExternalTool::withFiles(step, {{"{out}", out}, {"{tmp}", tmp}})).ok())
                return {};
        std::ifstream f(out, std::ios::binary);
        // If the tools reported success but left no output, the stream isn't open and the vector
        // comes out empty, which the caller treats as a reason to skip.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_P(TiffToolImageTest, IsFoundAndSizedAtBothSectorSizes)
{
    const ToolCase& c = GetParam();
    // All tools are looked up before any is run, so a missing one skips the case and names the
    // package to install instead of failing the test.
    for (const auto& step : c.steps)
        if (!ExternalTool::available(step.front()))
            GTEST_SKIP() << step.front() << " is not installed (Debian package " << packageOf(step.front()) << ")";
    auto file = makeFile(c);
    if (file.empty())
        GTEST_SKIP() << "the tools could not make the " << c.name << " file";

    // Stays empty for NotATiff, where the carve is expected to refuse the file.
    std::optional<uint64_t> expected;
    if (c.expect == Expect::FileSizePlus512)
        expected = file.size() + 512;
    else if (c.expect == Expect::PlainSum)
        expected = SumByRule(file).plain();
    else if (c.expect == Expect::CameraSum)
        expected = SumByRule(file).camera();
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        EXPECT_EQ(carveFile("TiffFileCheck", file, bytesPerSector), expected) << file.size() << "-byte file";
    }
    if (c.expect == Expect::NotATiff) {
        DiskImage image(0);
        image.put(kFileOffset, file);
        // A fresh context, so that the DNG flag checked below can only have been set by this
        // analysis.
        ScanContext context(512);
        ReadVolume reader;
        std::string path = image.write(dir, "dng.img");
        CameraAnalysis arw(CameraProfile::arw(), reader, path, context);
        // The analysis declines the file as an ARW but leaves its finding in the context, so both
        // the return value and the flag are checked.
        EXPECT_FALSE(arw.analyse(image.header(kFileOffset), kFileOffset / 512));
        EXPECT_TRUE(context.bPentaxDngFileFound) << "ARW's analysis finds the DNG";
    }
    EXPECT_TRUE(controller.alerts().empty());
}

std::vector<std::string> noise(const char* size, std::vector<std::string> rest)
{
    // The fixed seed makes the noise repeatable, and -strip keeps profiles and comments out of the
    // file. The remaining arguments go last because convert expects its output at the end.
    std::vector<std::string> argv{"convert", "-seed", "7", "-size", size, "xc:gray", "+noise", "Random", "-strip"};
    argv.insert(argv.end(), rest.begin(), rest.end());
    return argv;
}

std::vector<std::string> exiftool(std::vector<std::string> tags)
{
    // The file is changed in place without a backup copy, so {out} must already exist from an
    // earlier step. Its name follows the tags.
    std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original"};
    argv.insert(argv.end(), tags.begin(), tags.end());
    argv.push_back("{out}");
    return argv;
}

// Rows with a tiffcp step write to {tmp} first and let tiffcp produce {out}. Rows with exiftool
// edit {out} itself, and the Make they add moves the file from the plain sum to the camera sum.
INSTANTIATE_TEST_SUITE_P(Tools, TiffToolImageTest,
    ::testing::Values(
        ToolCase{"plain", {noise("160x120", {"-compress", "None", "TIFF:{out}"})}, Expect::FileSizePlus512},
        ToolCase{"rgb_lzw", {noise("300x200", {"-type", "TrueColor", "-depth", "8", "-compress", "LZW", "TIFF:{out}"})},
            Expect::FileSizePlus512},
        ToolCase{"zip_big_endian", {noise("300x200", {"-endian", "MSB", "-compress", "Zip", "TIFF:{out}"})},
            Expect::FileSizePlus512},
        ToolCase{"many_strips",
            {noise("256x256", {"-depth", "8", "-define", "tiff:rows-per-strip=8", "-compress", "None", "TIFF:{out}"})},
            Expect::FileSizePlus512},
        ToolCase{"tiles",
            {noise("256x256", {"-depth", "8", "-define", "tiff:tile-geometry=64x64", "-compress", "None", "TIFF:{out}"})},
            Expect::FileSizePlus512},
        ToolCase{"tiffcp_lzw_strips",
            {noise("200x150", {"-depth", "8", "TIFF:{tmp}"}), {"tiffcp", "-c", "lzw", "-r", "16", "{tmp}", "{out}"}},
            Expect::PlainSum},
        ToolCase{"tiffcp_big_endian",
            {noise("200x150", {"-depth", "8", "TIFF:{tmp}"}), {"tiffcp", "-B", "-c", "none", "{tmp}", "{out}"}},
            Expect::FileSizePlus512},
        ToolCase{"tiffcp_tiles",
            {noise("200x150", {"-depth", "8", "TIFF:{tmp}"}), {"tiffcp", "-t", "-w", "64", "-l", "64", "{tmp}", "{out}"}},
            Expect::FileSizePlus512},
        ToolCase{"exiftool_make_model",
            {noise("160x120", {"-depth", "8", "-compress", "None", "TIFF:{out}"}),
                exiftool({"-Make=Vyn Test Camera", "-Model=Bench Model 1"})},
            Expect::CameraSum},
        ToolCase{"exiftool_make_big_endian",
            {noise("160x120", {"-depth", "8", "-endian", "MSB", "-compress", "LZW", "TIFF:{out}"}),
                exiftool({"-Make=Vyn Test Camera", "-Model=Bench Model 2", "-Software=vyn"})},
            Expect::CameraSum},
        ToolCase{"exiftool_dng_version",
            {noise("160x120", {"-depth", "8", "-compress", "None", "TIFF:{out}"}),
                exiftool({"-Make=Vyn Test Camera", "-DNGVersion=1.4.0.0"})},
            Expect::NotATiff}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
