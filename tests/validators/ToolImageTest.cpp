// Files made by Debian's image tools at test time, found and sized at both sector sizes.
#include "ByteBuilder.h"
#include "ExternalTool.h"
#include "ValidatorTest.h"

#include <fstream>
#include <iterator>

namespace {

// The first two are taken from the size of the file made. PsdRule is worked out from the image by
// psdLengthByRule, since the length of a PSD doesn't follow from its file size here.
enum class Expect { FileSize, FileSizePlus512, PsdRule };

// One row: a file format, the class that should find it, and the command that makes the file.
struct ToolCase {
    const char* name;
    const char* className;
    std::vector<std::string> command; // "{out}" and "{in}" stand for the files
    Expect expect;
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

// Only feeds the skip messages; the table runs just two tools, cjpeg and convert.
const char* packageOf(const std::string& tool)
{
    return tool == "cjpeg" ? "libjpeg-turbo-progs" : "imagemagick";
}

class ToolImageTest : public ValidatorTest, public ::testing::WithParamInterface<ToolCase> {
protected:
    // Runs the case's tool; skips the test when the tool is missing or cannot make the file.
    std::vector<uint8_t> makeFile(const ToolCase& c)
    {
        // Written for each case, though only the cjpeg rows name {in}. Neither 173 nor 129 is a
        // multiple of 8, so the JPEG has incomplete blocks at its right and lower edges.
        std::string in = dir.write("in.ppm", ppm(173, 129));
        std::string out = dir.file(std::string("out-") + c.name);
        // A failed run gives an empty vector, which the test turns into a skip.
        if (!ExternalTool::run(ExternalTool::withFiles(c.command, {{"{out}", out}, {"{in}", in}})).ok())
            return {};
        std::ifstream f(out, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }

    static std::vector<uint8_t> ppm(int width, int height)
    {
        ByteBuilder b;
        // The header of a binary PPM. The maximum of 255 means one byte per sample, so the pixels
        // take 173 × 129 × 3 = 66951 bytes.
        b.text("P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n");
        // The cast makes the whole product a size_t before it is multiplied, so a larger picture
        // wouldn't overflow an int.
        b.busy(size_t(width) * height * 3, 9);
        return b.take();
    }
};

TEST_P(ToolImageTest, IsFoundAndSizedByItsRuleAtBothSectorSizes)
{
    const ToolCase& c = GetParam();
    const std::string& tool = c.command.front();
    // A missing tool says nothing about the classes under test, so the case is skipped, and the
    // message names the package that would bring it.
    if (!ExternalTool::available(tool))
        GTEST_SKIP() << tool << " is not installed (Debian package " << packageOf(tool) << ")";
    auto file = makeFile(c);
    if (file.empty())
        GTEST_SKIP() << tool << " could not make the " << c.name << " file (Debian package " << packageOf(tool) << ")";

    // One image serves both sector sizes and the PSD rule, so all of them work on the same bytes.
    DiskImage image(0);
    image.put(kFileOffset, file);
    // The BMP rows are the ones that expect the bare file size; the GIF, JPEG and PNG rows expect
    // 512 more.
    uint64_t expected = c.expect == Expect::FileSize ? file.size()
        : c.expect == Expect::FileSizePlus512        ? file.size() + 512
                                                     : psdLengthByRule(image, kFileOffset);
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        // The file size is printed on failure, which shows at once how far a wrong length is from
        // it.
        EXPECT_EQ(carve(c.className, image, kFileOffset, bytesPerSector), expected) << file.size() << "-byte file";
    }
    EXPECT_TRUE(controller.alerts().empty());
}

std::vector<std::string> noise(const char* size, std::vector<std::string> rest)
{
    // With a fixed seed each run draws the same noise, and random pixels keep the compressed
    // formats from shrinking to almost nothing. The output name has to come last, so the row's own
    // arguments are appended.
    std::vector<std::string> argv{"convert", "-seed", "7", "-size", size, "xc:gray", "+noise", "Random", "-strip"};
    argv.insert(argv.end(), rest.begin(), rest.end());
    return argv;
}

// The animated GIF row spells out its whole command because it needs two frames, which noise can't
// give. The rows cover variants that change the structure of a file, such as progressive scans,
// restart markers, comments, palettes and 16-bit samples.
INSTANTIATE_TEST_SUITE_P(Formats, ToolImageTest,
    ::testing::Values(ToolCase{"bmp3", "BmpFileCheck", noise("211x97", {"BMP3:{out}"}), Expect::FileSize},
        ToolCase{"bmp", "BmpFileCheck", noise("320x240", {"-type", "TrueColor", "BMP:{out}"}), Expect::FileSize},
        ToolCase{"gif", "GifFileCheck", noise("320x240", {"GIF:{out}"}), Expect::FileSizePlus512},
        ToolCase{"gif-animated", "GifFileCheck",
            {"convert", "-seed", "3", "-size", "160x120", "-delay", "5", "-loop", "0", "xc:red", "xc:blue", "+noise",
                "Random", "-strip", "GIF:{out}"},
            Expect::FileSizePlus512},
        ToolCase{"jpeg", "JpgFileCheck", noise("400x300", {"-quality", "92", "JPEG:{out}"}), Expect::FileSizePlus512},
        ToolCase{"jpeg-progressive", "JpgFileCheck", noise("400x300", {"-interlace", "JPEG", "JPEG:{out}"}),
            Expect::FileSizePlus512},
        ToolCase{"jpeg-comment", "JpgFileCheck", noise("64x48", {"-set", "comment", "made for a test", "JPEG:{out}"}),
            Expect::FileSizePlus512},
        ToolCase{"cjpeg", "JpgFileCheck", {"cjpeg", "-quality", "95", "-outfile", "{out}", "{in}"},
            Expect::FileSizePlus512},
        ToolCase{"cjpeg-progressive-restart", "JpgFileCheck",
            {"cjpeg", "-progressive", "-restart", "1", "-outfile", "{out}", "{in}"}, Expect::FileSizePlus512},
        ToolCase{"png", "PngFileCheck", noise("300x200", {"PNG24:{out}"}), Expect::FileSizePlus512},
        ToolCase{"png-gray16", "PngFileCheck", noise("200x120", {"-colorspace", "Gray", "-depth", "16", "PNG:{out}"}),
            Expect::FileSizePlus512},
        ToolCase{"png-palette", "PngFileCheck", noise("120x90", {"PNG8:{out}"}), Expect::FileSizePlus512},
        ToolCase{"psd", "PsdFileCheck", noise("300x200", {"-depth", "8", "PSD:{out}"}), Expect::PsdRule},
        ToolCase{"psd-raw", "PsdFileCheck", noise("300x200", {"-depth", "8", "-compress", "None", "PSD:{out}"}),
            Expect::PsdRule},
        ToolCase{"psd-gray16", "PsdFileCheck", noise("90x70", {"-colorspace", "Gray", "-depth", "16", "PSD:{out}"}),
            Expect::PsdRule},
        ToolCase{"psd-cmyk", "PsdFileCheck", noise("90x70", {"-colorspace", "CMYK", "-depth", "8", "PSD:{out}"}),
            Expect::PsdRule}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in the names of parameterised
        // tests, so gif-animated is registered as gif_animated.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

} // namespace
