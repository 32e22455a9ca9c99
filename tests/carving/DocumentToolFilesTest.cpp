// The document and archive validators over files that Debian's tools make at test time, over
// a RAR 4 archive laid out by hand, and over the shared media samples, at both sector sizes
// in the middle of a partition's block area.
#include "ByteBuilder.h"
#include "CatalogueValidatorRig.h"
#include "DocumentFiles.h"
#include "ExternalTool.h"
#include "FixtureFiles.h"
#include "TempDir.h"

#include "Volume.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using Answer = CatalogueCodeTable::Answer;
using Bytes = std::vector<uint8_t>;

// The block the file is put at; the tests size the area from it as kAt plus the file's whole
// sectors plus 500, so blocks lie free on both sides of the file.
constexpr uint64_t kAt = 100;
constexpr uint64_t kVolumeStart = 64;
constexpr uint32_t kMaximumMB = 20;

// Copies byte for byte, zeros included, so an offset found in the string is also the offset in the
// file.
std::string textOf(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// A text that compresses: the archivers then deflate it.
std::string prose(int lines)
{
    std::string t;
    for (int i = 0; i < lines; ++i)
        t += "line " + std::to_string(i) + " of a letter that was worth keeping\n";
    return t;
}

// The PostScript of a page of text, for ghostscript to print as a PDF.
std::string postscript()
{
    return "%!PS\n/Helvetica findfont 12 scalefont setfont\n72 720 moveto (A document worth keeping) show\n"
           "showpage\n";
}

// Carries either the file's bytes or the reason there are none; callers look at missing before
// they use or change file.
struct Made {
    Bytes file;
    // Not empty: why the file could not be made (the test is skipped).
    std::string missing;
};

// Runs one tool and reads back what it wrote to out, the path argv must already name as its
// output. The package name only serves the skip message, and input is text handed to the tool.
Made run(const std::vector<std::string>& argv, const std::string& out, const char* package,
    const std::string& input = {})
{
    if (!ExternalTool::available(argv.front()))
        return {{}, argv.front() + " is not installed (Debian package " + package + ")"};
    auto result = ExternalTool::run(argv, input);
    Bytes file = FixtureFiles::readAll(out);
    // A tool that reports success but leaves no bytes counts as failed too; an empty file would
    // give the validators nothing to size.
    if (!result.ok() || file.empty())
        return {{}, argv.front() + " could not make the file: " + result.err};
    return {file, {}};
}

// Options come before the archive's name on the command line. The comment only matters together
// with -z, which makes zip read it from its standard input.
Made zipOf(const TempDir& dir, const std::vector<std::string>& options, const std::string& comment = {})
{
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(dir.file("letter.txt")) << prose(400);
    std::ofstream(dir.file("notes.txt")) << prose(30);
    // With -j zip stores bare file names, so the temporary directory's path does not get into the
    // archive.
    std::vector<std::string> argv{"zip", "-q", "-j"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {dir.file("out.zip"), dir.file("letter.txt"), dir.file("notes.txt")});
    return run(argv, dir.file("out.zip"), "zip", comment);
}

Made pdfOf(const TempDir& dir)
{
    std::ofstream(dir.file("in.ps")) << postscript();
    // Without -dBATCH and -dNOPAUSE ghostscript would wait at its prompt after the page instead of
    // exiting.
    return run({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                   "-sOutputFile=" + dir.file("out.pdf"), dir.file("in.ps")},
        dir.file("out.pdf"), "ghostscript");
}

Made rtfOf(const TempDir& dir)
{
    std::ofstream(dir.file("in.txt")) << prose(20);
    return run({"enscript", "-q", "--language=rtf", "-p", dir.file("out.rtf"), dir.file("in.txt")}, dir.file("out.rtf"),
        "enscript");
}

// A flat presentation of one page, for LibreOffice to write as a PowerPoint file.
const char* const kPresentation = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:body><office:presentation><draw:page draw:name="page1"/></office:presentation></office:body>
</office:document>
)";

// input is the extension of the source written here and format that of the result. LibreOffice
// keeps the base name, so in.csv converted to xls is read back as in.xls.
Made officeOf(const TempDir& dir, const std::string& input, const std::string& format)
{
    std::string in = dir.file("in." + input);
    std::ofstream(in) << (input == "fodp" ? std::string(kPresentation)
            : input == "csv"              ? "year,kept\n2026,1\n"
                                          : prose(40));
    // A profile inside the temporary directory keeps the run apart from a LibreOffice the user has
    // open, which would otherwise hold the profile's lock.
    return run({"soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + dir.file("profile"),
                   "--convert-to", format, "--outdir", dir.path().string(), in},
        dir.file("in." + format),
        format == "xls"       ? "libreoffice-calc"
            : format == "ppt" ? "libreoffice-impress"
                              : "libreoffice-writer");
}

// What the validator must report for one file. With skipFileSize set the tests also want skipSize
// to be the size in whole sectors.
struct Expected {
    uint64_t size;
    bool skipFileSize;
    std::string extension = "ext";
    // RTF: the graphics its text names.
    uint64_t graphics = 0;
};

// make runs in the test's SetUp, not when the list is built. expected works from the bytes that
// came out, because a tool's output length is not known beforehand.
struct ToolCase {
    const char* name;
    uint32_t code;
    std::function<Made(const TempDir&)> make;
    std::function<Expected(const Bytes&)> expected;
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

Expected wholeAndJumped(const Bytes& f)
{
    return {f.size(), true};
}

// A PDF ends after the "%%EOF" of its first end-of-file line, without the line end after it.
Expected toFirstEndOfFile(const Bytes& f)
{
    std::string t = textOf(f);
    size_t at = t.find("\n%%EOF");
    // The mark with its leading line feed is 6 bytes, so at + 6 is the offset just past the F. A
    // text without the mark gives 0.
    return {at == std::string::npos ? 0 : at + 6, true};
}

Expected rtfText(const Bytes& f)
{
    // The length runs through the last closing brace, so anything after it is left out. With no
    // brace, npos + 1 wraps to 0.
    return {textOf(f).rfind('}') + 1, false};
}

// A compound file: all its FAT can address plus the header, named by its directory.
auto compound(const char* extension)
{
    return [extension](const Bytes& f) -> Expected {
        // The header's count of FAT sectors, a little-endian 32-bit number at offset 44. Each byte
        // is widened before its shift, so the top one does not reach a sign bit.
        uint32_t fat = uint32_t(f[44]) | uint32_t(f[45]) << 8 | uint32_t(f[46]) << 16 | uint32_t(f[47]) << 24;
        // A 512-byte FAT sector holds 128 four-byte entries, one for each sector, and the header
        // takes one sector more: a count of 1 gives 129 × 512 = 66048. This is what the FAT can
        // address, which may be more than the file's own length.
        return {(uint64_t(fat) * 128 + 1) * 512, false, extension};
    };
}

std::vector<ToolCase> toolCases()
{
    return {
        {"zip deflated", kZip, [](const TempDir& d) { return zipOf(d, {"-9"}); }, wholeAndJumped},
        {"zip stored", kZip, [](const TempDir& d) { return zipOf(d, {"-0"}); }, wholeAndJumped},
        {"zip with a comment", kZip, [](const TempDir& d) { return zipOf(d, {"-z"}, "kept from the old laptop\n"); },
            wholeAndJumped},
        {"pdf", kPdf, pdfOf, toFirstEndOfFile},
        {"pdf updated incrementally", kPdf,
            [](const TempDir& d) {
                Made m = pdfOf(d);
                if (m.missing.empty()) {
                    std::string update = "9 0 obj\n<< /Title (later) >>\nendobj\nxref\n0 1\n0000000000 65535 f \n"
                                         "trailer\n<< /Size 10 >>\nstartxref\n0\n%%EOF\n";
                    // Appended behind the finished PDF, so the first end-of-file line stays where
                    // it was and the expected size does not grow with the update.
                    m.file.insert(m.file.end(), update.begin(), update.end());
                }
                return m;
            },
            toFirstEndOfFile},
        {"rtf without pictures", kRtf, rtfOf, rtfText},
        {"rtfd text with pictures", kRtf,
            [](const TempDir& d) {
                Made m = rtfOf(d);
                if (m.missing.empty()) {
                    std::string t = textOf(m.file);
                    // The graphics go in before the last brace, so they lie inside the RTF group
                    // and that brace still ends the text rtfText measures.
                    t.insert(t.rfind('}'),
                        "{{\\NeXTGraphic beach.jpg \\width6000 \\height4000\n}\xac}\n"
                        "{{\\NeXTGraphic Pasted Graphic 1.tiff \\width1440 \\height1440\n}\xac}\n");
                    m.file.assign(t.begin(), t.end());
                }
                return m;
            },
            [](const Bytes& f) {
                Expected e = rtfText(f);
                // Both inserted names, a .jpg and a .tiff, have extensions the validator accepts,
                // so both count.
                e.graphics = 2;
                return e;
            }},
        {"rar 4 laid out by hand", kRar,
            [](const TempDir&) {
                // Needs no tool, so missing stays empty and this case is not skipped for want of a
                // package.
                return Made{DocumentFiles::rar4({12000, 900, 31}), {}};
            },
            wholeAndJumped},
        {"doc", kMso, [](const TempDir& d) { return officeOf(d, "txt", "doc"); }, compound("doc")},
        {"xls", kMso, [](const TempDir& d) { return officeOf(d, "csv", "xls"); }, compound("xls")},
        {"ppt", kMso, [](const TempDir& d) { return officeOf(d, "fodp", "ppt"); }, compound("ppt")},
    };
}

class DocumentToolFilesTest : public ::testing::TestWithParam<std::tuple<ToolCase, uint32_t>> {
protected:
    // A skip raised here keeps the test body from running, so the tests can rely on file being
    // filled.
    void SetUp() override
    {
        Made made = tool().make(dir);
        if (!made.missing.empty())
            GTEST_SKIP() << made.missing;
        file = std::move(made.file);
    }

    const ToolCase& tool() const { return std::get<0>(GetParam()); }
    uint32_t sector() const { return std::get<1>(GetParam()); }

    // gtest builds a new fixture object for each test, so fixed names such as out.zip do not meet
    // a file from an earlier case.
    TempDir dir;
    Bytes file;
};

TEST_P(DocumentToolFilesTest, InTheMiddleOfTheAreaTheFileIsFoundAndSized)
{
    const uint32_t s = sector();
    // A 10000-byte file at 512-byte sectors gives an area of 100 + 19 + 500 = 619 sectors, so the
    // area's end does not limit the size.
    CatalogueValidatorRig rig(s, kAt + file.size() / s + 500, kVolumeStart);
    rig.put(kAt, file);
    auto checked = rig.check(tool().code, kAt, kMaximumMB);
    Expected e = tool().expected(file);
    ASSERT_EQ(checked.answer, Answer::Yes);
    EXPECT_EQ(checked.foundSize, e.size);
    EXPECT_EQ(checked.skipFileSize, e.skipFileSize);
    // skipSize has two meanings: for RTF the number of graphics, otherwise the whole sectors to
    // jump, rounded down. 10000 bytes give 19 at 512-byte sectors and 2 at 4096; a file that is
    // not jumped gives 0.
    EXPECT_EQ(checked.skipSize, tool().code == kRtf ? e.graphics : e.skipFileSize ? e.size / s : 0);
    EXPECT_EQ(checked.extension, e.extension);
    if (tool().code == kRtf) {
        EXPECT_EQ(rig.volume().lookForRtfAttachments, e.graphics != 0);
    }
}

// A copy cut short: an archive or PDF whose end is gone is given the maximum size and not
// jumped over; a cut RTF text ends where its last brace does.
TEST_P(DocumentToolFilesTest, ACutCopyIsNotJumpedOver)
{
    if (tool().code == kMso || tool().code == kRar)
        GTEST_SKIP() << "sized from the header alone";
    const uint32_t s = sector();
    // Keeps the first three fifths; multiplying before dividing keeps the integer result exact
    // enough, 10000 bytes becoming 6000.
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 3 / 5));
    // The area has to be larger than the maximum size, or the fallback would be limited by the
    // area instead: at 512-byte sectors 20 MB are 40960, and the area has 41560.
    CatalogueValidatorRig rig(s, kAt + kMaximumMB * 1048576ull / s + 500, kVolumeStart);
    rig.put(kAt, cut);
    auto checked = rig.check(tool().code, kAt, kMaximumMB);
    ASSERT_EQ(checked.answer, Answer::Yes);
    EXPECT_FALSE(checked.skipFileSize);
    if (tool().code == kRtf) {
        EXPECT_EQ(checked.foundSize, textOf(cut).rfind('}') + 1);
    } else {
        EXPECT_EQ(checked.foundSize, kMaximumMB * 1048576ull);
    }
}

// Runs each case at both sector sizes. gtest allows only letters, digits and underscores in test
// names, while the case names hold spaces, so caseName builds them.
INSTANTIATE_TEST_SUITE_P(Files, DocumentToolFilesTest,
    ::testing::Combine(::testing::ValuesIn(toolCases()), ::testing::Values(512u, 4096u)),
    [](const auto& info) { return caseName(std::get<0>(info.param).name, std::get<1>(info.param)); });

struct SampleCase {
    const char* member;
    uint32_t code;
    // None: not accepted.
    std::optional<Expected> expected;
};

TEST(DocumentMediaSamplesTest, RealDocumentsAreSizedByTheirRules)
{
    VYN_NEEDS_SHARED_FIXTURES();
    // The sizes are fixed numbers here, since these samples do not change from run to run as the
    // tools' output may.
    const SampleCase samples[] = {
        {"ZIP.zip", kZip, Expected{167, true}},
        // Its last line ends with a carriage return, which is not part of the length.
        {"PDF.pdf", kPdf, Expected{8906, true}},
        {"RTF.rtf", kRtf, Expected{990, false}},
        // Two pages, one contents object of 1377 bytes (big-endian), rounded up to 4096.
        {"InDesign.indd", kIndd, Expected{12288, false}},
        // RAR 5: its blocks are not the ones this validator reads.
        {"ZIP.rar", kRar, std::nullopt},
    };
    TempDir dir;
    // Only the first sample's path is asked for; the loop reads the others from the directory it
    // was unpacked to.
    auto first =
        FixtureFiles::unzip("media-samples.zip", std::string("media-samples/") + samples[0].member, dir.path());
    ASSERT_FALSE(first.empty()) << "media-samples.zip did not unpack (Debian package unzip)";
    for (const auto& sample : samples) {
        for (uint32_t s : {512u, 4096u}) {
            SCOPED_TRACE(std::string(sample.member) + " at " + std::to_string(s));
            auto file = FixtureFiles::readAll(first.parent_path() / sample.member);
            ASSERT_FALSE(file.empty());
            CatalogueValidatorRig rig(s, kAt + file.size() / s + 500, kVolumeStart);
            rig.put(kAt, file);
            auto checked = rig.check(sample.code, kAt, kMaximumMB);
            if (!sample.expected) {
                EXPECT_EQ(checked.answer, Answer::No);
                // For a refused file only the answer is compared, as the other fields describe an
                // accepted one.
                continue;
            }
            ASSERT_EQ(checked.answer, Answer::Yes);
            EXPECT_EQ(checked.foundSize, sample.expected->size);
            EXPECT_EQ(checked.skipFileSize, sample.expected->skipFileSize);
            EXPECT_EQ(checked.extension, "ext");
        }
    }
}

} // namespace
