// The camera RAW files of Canon (CR2), Nikon, Olympus, Panasonic, Leica, Hasselblad and
// Sigma as the carving loop meets them: who takes each, its length and the preview it hands
// on, and the reports and the extension their validators leave.
#include "ByteBuilder.h"
#include "CheckerList.h"
#include "FixtureFiles.h"
#include "MakerRawFiles.h"
#include "StillImageFiles.h"
#include "TiffBuilder.h"
#include "TiffFamily.h"
#include "ValidatorTest.h"
#include "X3fFileCheck.h"

#include <functional>

namespace {

using B = TiffBuilder;
using File = MakerRawFiles::File;
using R = MakerRawFiles;

constexpr std::string_view kMakerClasses[] = {"X3fFileCheck", "Cr2FileCheck", "NefFileCheck", "OrfFileCheck",
    "RawPanasonicFileCheck", "LeicaFileCheck", "ThreefrFileCheck"};

struct LengthCase {
    const char* name;
    const char* className;
    const char* parentKey;
    std::function<File()> file;
    // The length over the file's size.
    int64_t overSize;
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.name;
}

class MakerRawFileTest : public ValidatorTest {
protected:
    // The outcome of a run of the given classes over image, asked about the sector at offset.
    CheckerList::Outcome test(const DiskImage& image, uint64_t offset, uint32_t bytesPerSector,
        std::span<const std::string_view> classes, ScanContext& context)
    {
        imagePath = image.write(dir, "disk.img");
        CheckerList list(imagePath, context, classes);
        return list.test(image.header(offset), offset / bytesPerSector);
    }
    CheckerList::Outcome test(const std::vector<uint8_t>& file, uint32_t bytesPerSector,
        std::span<const std::string_view> classes = kMakerClasses)
    {
        DiskImage image(0);
        image.put(kFileOffset, file);
        ScanContext context(bytesPerSector);
        return test(image, kFileOffset, bytesPerSector, classes, context);
    }
};

class LengthTest : public MakerRawFileTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(LengthTest, IsTakenBySizedAndHandsOnItsPreview)
{
    const LengthCase& c = GetParam();
    File f = c.file();
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        auto outcome = test(f.bytes, bytesPerSector);
        EXPECT_EQ(outcome.parentKey, c.parentKey);
        EXPECT_EQ(outcome.length, f.bytes.size() + c.overSize);
        ASSERT_EQ(outcome.preview.has_value(), f.previewSize > 0);
        if (!outcome.preview)
            continue;
        uint64_t at = kFileOffset + f.previewOffset;
        EXPECT_EQ(outcome.preview->sector, at / bytesPerSector);
        EXPECT_EQ(outcome.preview->extraBytes, at % bytesPerSector);
        EXPECT_EQ(outcome.preview->size, f.previewSize);
    }
    // The class alone, without the others of the run, says the same.
    std::string_view alone[] = {c.className};
    EXPECT_EQ(test(f.bytes, 512, alone).length, f.bytes.size() + c.overSize);
    EXPECT_TRUE(controller.alerts().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, LengthTest,
    ::testing::Values(LengthCase{"cr2_little_endian", "Cr2FileCheck", "cr2", [] { return R::cr2(true); }, 0},
        LengthCase{"cr2_big_endian", "Cr2FileCheck", "cr2", [] { return R::cr2(false); }, 0},
        LengthCase{"nef_little_endian", "NefFileCheck", "nef", [] { return R::nef(true); }, 512},
        LengthCase{"nef_big_endian", "NefFileCheck", "nef", [] { return R::nef(false); }, 512},
        // An "OLYMPUS" maker note: the preview is looked for from 24,576 on.
        LengthCase{"orf_ro_little_endian", "OrfFileCheck", "orf", [] { return R::orf(true, "RO", false); }, 512},
        LengthCase{"orf_ro_big_endian", "OrfFileCheck", "orf", [] { return R::orf(false, "RO", false); }, 512},
        // "RS" puts the raw data 5500 bytes further on.
        LengthCase{"orf_rs", "OrfFileCheck", "orf", [] { return R::orf(true, "RS", false); }, 5500 + 512},
        // An "OLYMP" maker note names the preview in its settings directory.
        LengthCase{"orf_noted_preview", "OrfFileCheck", "orf", [] { return R::orf(true, "RO", true); }, 512},
        LengthCase{"orf_noted_preview_big_endian", "OrfFileCheck", "orf", [] { return R::orf(false, "RO", true); },
            512},
        LengthCase{"rw2_little_endian", "RawPanasonicFileCheck", "raw", [] { return R::rw2(true); }, 512},
        LengthCase{"rw2_big_endian", "RawPanasonicFileCheck", "raw", [] { return R::rw2(false); }, 512},
        LengthCase{"rwl_little_endian", "LeicaFileCheck", "lei", [] { return R::rw2(true, "LEICA"); }, 512},
        LengthCase{"rwl_big_endian", "LeicaFileCheck", "lei", [] { return R::rw2(false, "LEICA"); }, 512},
        LengthCase{"threefr_little_endian", "ThreefrFileCheck", "3fr", [] { return R::threefr(true); }, 0},
        LengthCase{"threefr_big_endian", "ThreefrFileCheck", "3fr", [] { return R::threefr(false); }, 0},
        LengthCase{"x3f_container", "X3fFileCheck", "x3f", [] { return R::x3f(); }, 0},
        LengthCase{"x3f_container_with_a_preview_past_a_window", "X3fFileCheck", "x3f", [] { return R::x3f(70000); },
            0},
        LengthCase{"x3f_tiff_little_endian", "X3fFileCheck", "x3f", [] { return File{R::sigmaTiff(true)}; }, 512},
        LengthCase{"x3f_tiff_big_endian", "X3fFileCheck", "x3f", [] { return File{R::sigmaTiff(false)}; }, 512}),
    [](const auto& info) { return std::string(info.param.name); });

// What a length computation left in the run's report.
struct Report {
    bool found;
    uint64_t sector;
    uint32_t extraBytes;
    uint64_t size;
};

bool operator==(const Report& a, const Report& b)
{
    return a.found == b.found && a.sector == b.sector && a.extraBytes == b.extraBytes && a.size == b.size;
}

void PrintTo(const Report& r, std::ostream* os)
{
    *os << (r.found ? "found" : "not found") << " sector " << r.sector << " + " << r.extraBytes << ", " << r.size
        << " bytes";
}

Report reportOf(const ScanContext& c)
{
    return {c.bRawJpgFileFound, c.u64RawJpgFileSectorNumber, c.uExtraBytesOfJpgFileOffset, c.u64RawJpgFileSize};
}

// A report of size bytes at offset of the file at kFileOffset, with 512-byte sectors.
Report reportAt(bool found, uint64_t offset, uint64_t size)
{
    uint64_t at = ValidatorTest::kFileOffset + offset;
    return {found, at / 512, uint32_t(at % 512), size};
}

// A Panasonic RAW whose tag 46 names offset and whose strip ends at 200,000.
std::vector<uint8_t> panasonicPointingAt(uint32_t offset)
{
    B b;
    b.headerBytes(2, std::string("U\0", 2));
    int ifd0 = b.directory();
    b.numbers(ifd0, 2, B::kShort, {3724});
    b.raw(ifd0, 46, B::kUndefined, 4000, B::number(offset));
    b.text(ifd0, 271, "Panasonic");
    b.numbers(ifd0, 273, B::kLong, {100000});
    b.numbers(ifd0, 279, B::kLong, {100000});
    return b.build();
}

// A JPEG whose first segment is segmentBytes long, the rest as StillImageFiles makes it.
std::vector<uint8_t> jpegWithASegmentOf(uint16_t segmentBytes)
{
    ByteBuilder b;
    b.be16(0xFFD8).be16(0xFFE1).be16(segmentBytes).busy(segmentBytes - 2u, 4);
    auto rest = StillImageFiles::jpeg(100);
    b.bytes(std::span<const uint8_t>(rest).subspan(2));
    return b.take();
}

// The segments and start of scan of a JPEG, and no entropy-coded data or end after them.
std::vector<uint8_t> jpegWithoutItsEnd()
{
    auto jpeg = StillImageFiles::jpeg(0);
    jpeg.resize(jpeg.size() - 2);
    return jpeg;
}

struct PanasonicReportCase {
    const char* name;
    uint32_t previewAt;
    // What lies there.
    std::vector<uint8_t> bytes;
    // The image's size past the file's start, for a preview without its end.
    uint64_t imageBytes;
    Report report;
};

void PrintTo(const PanasonicReportCase& c, std::ostream* os)
{
    *os << c.name;
}

class PanasonicReportTest : public MakerRawFileTest, public ::testing::WithParamInterface<PanasonicReportCase> {};

TEST_P(PanasonicReportTest, ThePreviewIsMeasuredAndNotCounted)
{
    const PanasonicReportCase& c = GetParam();
    DiskImage image(kFileOffset + c.imageBytes);
    image.put(kFileOffset, panasonicPointingAt(c.previewAt));
    image.put(kFileOffset + c.previewAt, c.bytes);
    ScanContext context(512);
    EXPECT_EQ(carve("RawPanasonicFileCheck", image, kFileOffset, context), 200000u + 512);
    EXPECT_EQ(reportOf(context), c.report);
}

INSTANTIATE_TEST_SUITE_P(Previews, PanasonicReportTest,
    ::testing::Values(PanasonicReportCase{"a_jpeg", 3000, StillImageFiles::jpeg(2886), 0, reportAt(true, 3000, 3000)},
        // The position stays in the report when no JPEG starts there.
        PanasonicReportCase{"no_jpeg", 3000, {0xFF, 0xD9, 1, 2}, 0, reportAt(false, 3000, 0)},
        // The marker after the first segment lies in the next window.
        PanasonicReportCase{"segments_across_a_window", 4000, jpegWithASegmentOf(63000), 0,
            reportAt(true, 4000, 2 + 2 + 63000 + 212)},
        // No end in 5 MiB: the length reached.
        PanasonicReportCase{"no_end_within_5_mib", 3000, jpegWithoutItsEnd(), 6 << 20,
            reportAt(true, 3000, 0x500001)},
        PanasonicReportCase{"at_the_position_bound", 0x6400000 - 512, StillImageFiles::jpeg(2886), 0,
            reportAt(true, 0x6400000 - 512, 3000)},
        PanasonicReportCase{"past_the_position_bound", 0x6400000, StillImageFiles::jpeg(2886), 0,
            reportAt(false, 0x6400000, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MakerRawFileTest, TheExtensionFollowsTheFormOfTheFileSizedLast)
{
    File container = R::x3f();
    auto tiff = R::sigmaTiff(true);
    DiskImage image(0);
    image.put(kFileOffset, container.bytes);
    image.put(2 * kFileOffset, tiff);
    ScanContext context(512);
    auto check = make("X3fFileCheck", image, context);
    auto& x3f = dynamic_cast<X3fFileCheck&>(*check);
    EXPECT_EQ(x3f.extensionOfFile(), "");
    EXPECT_EQ(ask(x3f, image, kFileOffset, 512), container.bytes.size());
    EXPECT_EQ(x3f.extensionOfFile(), ".x3f");
    context.clearAfterCandidate();
    EXPECT_EQ(ask(x3f, image, 2 * kFileOffset, 512), tiff.size() + 512);
    EXPECT_EQ(x3f.extensionOfFile(), ".tif");
    context.clearAfterCandidate();
    EXPECT_EQ(ask(x3f, image, kFileOffset, 512), container.bytes.size());
    EXPECT_EQ(x3f.extensionOfFile(), ".x3f");
}

// An X3F header and first section mark, then nothing but a section directory at offset of
// entries entries.
DiskImage x3fWithADirectoryAt(uint64_t offset, uint32_t entries, const char* section = "SECi")
{
    DiskImage image(ValidatorTest::kFileOffset + 0x1400000);
    ByteBuilder head;
    head.text("FOVb").le32(0x00020002).padTo(232).text(section);
    image.put(ValidatorTest::kFileOffset, head.take());
    if (offset) {
        ByteBuilder directory;
        directory.text("SECd").le32(0x00020000).le32(entries);
        image.put(ValidatorTest::kFileOffset + offset, directory.take());
    }
    return image;
}

TEST_F(MakerRawFileTest, TheX3fContainerEndsAfterItsSectionDirectory)
{
    struct Row {
        const char* name;
        DiskImage image;
        std::optional<uint64_t> length;
    };
    const Row rows[] = {
        {"directory_at_5_000_000", x3fWithADirectoryAt(5000000, 10), 5000000 + 12 * 10 + 16},
        {"directory_across_a_window", x3fWithADirectoryAt(3 * 65536 - 2, 2), 3 * 65536 - 2 + 12 * 2 + 16},
        {"directory_at_the_last_offset", x3fWithADirectoryAt(0x12FFFFC, 0), 0x12FFFFC + 16},
        // No directory where one is looked for: the fixed length.
        {"no_directory", x3fWithADirectoryAt(0, 0), 0x1300000},
        {"directory_past_the_last_offset", x3fWithADirectoryAt(0x12FFFFD, 0), 0x1300000},
        // The header test wants "SEC" at 232, of any kind.
        {"a_section_other_than_an_image", x3fWithADirectoryAt(4000, 1, "SECp"), 4000 + 12 + 16},
        {"no_section", x3fWithADirectoryAt(4000, 1, "XECi"), std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ScanContext context(512);
        EXPECT_EQ(carve("X3fFileCheck", r.image, kFileOffset, context), r.length);
        EXPECT_FALSE(context.bRawJpgFileFound) << "no JPEG at 260";
    }
}

TEST_F(MakerRawFileTest, TheX3fPreviewIsReportedFromTheFirstSection)
{
    File f = R::x3f();
    ScanContext context(512);
    DiskImage image(0);
    image.put(kFileOffset, f.bytes);
    EXPECT_EQ(carve("X3fFileCheck", image, kFileOffset, context), f.bytes.size());
    EXPECT_EQ(reportOf(context), reportAt(true, 260, f.previewSize));

    // A first section whose data would start past 0x1900000 is no preview.
    uint32_t directory = uint32_t(f.bytes.size()) - 4 - 12 * 2 - 12;
    for (int k = 0; k < 4; ++k)
        f.bytes[directory + 12 + size_t(k)] = uint8_t((0x1900000 - 27) >> (8 * k));
    ScanContext past(512);
    image.put(kFileOffset, f.bytes);
    EXPECT_EQ(carve("X3fFileCheck", image, kFileOffset, past), f.bytes.size());
    EXPECT_FALSE(past.bRawJpgFileFound);
}

// A Sigma TIFF of IFD0 and a second directory of entries entries.
std::vector<uint8_t> sigmaTiffWithASecondDirectoryOf(uint16_t entries, uint16_t dngTag = 0)
{
    B b;
    int ifd0 = b.directory(), next = b.directory();
    for (uint16_t tag : {256, 257, 258, 259})
        b.numbers(ifd0, tag, B::kShort, {8});
    b.text(ifd0, 271, "SIGMA");
    if (dngTag)
        b.numbers(ifd0, dngTag, B::kByte, {1, 4, 0, 0});
    b.strips(ifd0, {3000});
    for (uint16_t k = 0; k < entries; ++k)
        b.numbers(next, uint16_t(256 + k), B::kShort, {1});
    b.chain(ifd0, next);
    return b.build();
}

TEST_F(MakerRawFileTest, TheSigmaTiffIsThePlainSumWithSigmasBounds)
{
    // IFD0 at 8: 8 + 12 × 7 + 6, the Make, the strip; the second directory of 120 entries
    // ends the walk at the least length.
    EXPECT_EQ(carveFile("X3fFileCheck", sigmaTiffWithASecondDirectoryOf(120)), 0x1900000u);
    auto two = sigmaTiffWithASecondDirectoryOf(2);
    EXPECT_EQ(carveFile("X3fFileCheck", two), two.size() + 512);
    EXPECT_EQ(carveFile("X3fFileCheck", sigmaTiffWithASecondDirectoryOf(2, 50706)), std::nullopt);
    EXPECT_EQ(carveFile("X3fFileCheck", sigmaTiffWithASecondDirectoryOf(2, 50707)), std::nullopt);

    // A CIFF header is no Sigma TIFF, and the CIFF flag is left to the CRW class.
    std::string ciff("II\x1a\0\0\0HEAPCCDR", 14);
    DiskImage image(0);
    image.put(kFileOffset, std::vector<uint8_t>(ciff.begin(), ciff.end()));
    ScanContext context(512);
    EXPECT_EQ(carve("X3fFileCheck", image, kFileOffset, context), std::nullopt);
    EXPECT_FALSE(context.bCanonCrwFileFound);
    EXPECT_TRUE(context.bLittleEndianFile);
}

// A NEF whose IFD0 names SubIFDs, each of a preview of previewBytes (none for 0) and one
// strip.
std::vector<uint8_t> nefOf(const std::vector<uint32_t>& previewBytes, uint32_t ifd0Entries = 6)
{
    B b;
    int ifd0 = b.directory();
    b.text(ifd0, 271, "NIKON CORPORATION");
    for (uint16_t k = 2; k < ifd0Entries; ++k)
        b.numbers(ifd0, uint16_t(1000 + k), B::kLong, {1});
    std::vector<int> subs;
    for (uint32_t bytes : previewBytes) {
        int sub = b.directory();
        subs.push_back(sub);
        b.numbers(sub, 254, B::kLong, {0});
        if (bytes) {
            int pv = b.block(StillImageFiles::jpeg(bytes - 114));
            b.words(sub, 513, B::kLong, {B::offsetOfBlock(pv)});
            b.numbers(sub, 514, B::kLong, {bytes});
        }
        b.strips(sub, {2000});
    }
    if (!subs.empty())
        b.subDirectories(ifd0, subs);
    else
        b.numbers(ifd0, 1001, B::kLong, {1});
    return b.build();
}

TEST_F(MakerRawFileTest, TheNefReportKeepsTheLargestPreview)
{
    for (const auto& previews : {std::vector<uint32_t>{4000, 3000}, std::vector<uint32_t>{3000, 4000}}) {
        auto f = nefOf(previews);
        DiskImage image(0);
        image.put(kFileOffset, f);
        ScanContext context(512);
        // The strips of the last SubIFD end the file.
        EXPECT_EQ(carve("NefFileCheck", image, kFileOffset, context), f.size() + 512);
        EXPECT_TRUE(context.bRawJpgFileFound);
        EXPECT_EQ(context.u64RawJpgFileSize, 4000u);
    }
    // Without SubIFDs: the first directory alone, 12 × 10 + 6, without slack.
    EXPECT_EQ(carveFile("NefFileCheck", nefOf({}, 10)), std::nullopt) << "a NIKON plain TIFF is no NEF";
    auto noSubIfds = nefOf({}, 10);
    noSubIfds[2] = 'U';
    noSubIfds[3] = 0;
    EXPECT_EQ(carveFile("NefFileCheck", noSubIfds), 126u);
}

TEST_F(MakerRawFileTest, AnOlympNoteOfALargePreviewWritesItsSizeOnly)
{
    File f = R::orf(true, "RO", true);
    // The settings directory's 258 value: at the note (8192) + 30 + 12 + 8.
    for (int k = 0; k < 4; ++k)
        f.bytes[8192 + 50 + size_t(k)] = uint8_t(3000000u >> (8 * k));
    DiskImage image(0);
    image.put(kFileOffset, f.bytes);
    ScanContext context(512);
    EXPECT_EQ(carve("OrfFileCheck", image, kFileOffset, context), f.bytes.size() + 512);
    EXPECT_EQ(reportOf(context), reportAt(false, 12288, 3000000));
}

// A Hasselblad RAW whose SubIFD names a strip of bytes at offset (nothing there is read).
std::vector<uint8_t> hasselbladEndingAt(std::optional<uint32_t> offset, uint32_t bytes, uint32_t ifd0At = 8)
{
    B b;
    b.firstDirectoryAt(ifd0At);
    int ifd0 = b.directory(), sub = b.directory();
    b.text(ifd0, 271, "Hasselblad");
    b.numbers(ifd0, 256, B::kLong, {1});
    b.subDirectories(ifd0, {sub});
    b.numbers(sub, 254, B::kLong, {0});
    if (offset) {
        b.numbers(sub, 273, B::kLong, {*offset});
        b.numbers(sub, 279, B::kLong, {bytes});
    }
    return b.build();
}

TEST_F(MakerRawFileTest, ALongHasselbladRawIsTakenAsTenMibShorter)
{
    EXPECT_EQ(carveFile("ThreefrFileCheck", hasselbladEndingAt(39000000, 1000000)), 29514240u);
    EXPECT_EQ(carveFile("ThreefrFileCheck", hasselbladEndingAt(31457279 - 1000, 1000)), 31457279u);
    EXPECT_EQ(carveFile("ThreefrFileCheck", hasselbladEndingAt(31457280 - 1000, 1000)), 31457280u - 0xA00000);
    EXPECT_EQ(carveFile("ThreefrFileCheck", hasselbladEndingAt(std::nullopt, 0)), 0u) << "no StripByteCounts";
    // A strip end before IFD0: IFD0's end and 2 bytes, when that reaches 100.
    EXPECT_EQ(carveFile("ThreefrFileCheck", hasselbladEndingAt(0, 4)), 0u);
    EXPECT_EQ(carveFile("ThreefrFileCheck", hasselbladEndingAt(0, 4, 200)), 200u + 12 * 3 + 8);
}

TEST_F(MakerRawFileTest, LaterMembersAnswerFromTheFirstAnalysis)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<std::string_view> classes;
        const char* parentKey;
    };
    File leica = R::rw2(true, "LEICA");
    File orf = R::orf(true, "RO", false);
    File panasonic = R::rw2(true);
    const Row rows[] = {
        // Panasonic's analysis finds the Leica and answers no; Leica takes it from there.
        {"leica_after_panasonic", leica.bytes, {"RawPanasonicFileCheck", "LeicaFileCheck"}, "lei"},
        {"leica_alone", leica.bytes, {"LeicaFileCheck"}, "lei"},
        {"leica_after_every_later_member", leica.bytes,
            {"OrfFileCheck", "RawPanasonicFileCheck", "LeicaFileCheck", "ThreefrFileCheck"}, "lei"},
        // TIFF's analysis finds the ORF.
        {"orf_after_tiff", orf.bytes, {"TiffFileCheck", "OrfFileCheck"}, "orf"},
        {"orf_after_cr2_and_nef", orf.bytes, {"Cr2FileCheck", "NefFileCheck", "OrfFileCheck"}, "orf"},
        {"panasonic_after_orf", panasonic.bytes, {"OrfFileCheck", "RawPanasonicFileCheck"}, "raw"},
        {"panasonic_after_tiff", panasonic.bytes, {"TiffFileCheck", "RawPanasonicFileCheck"}, "raw"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto outcome = test(r.file, 512, r.classes);
        EXPECT_EQ(outcome.parentKey, r.parentKey);
        EXPECT_EQ(outcome.length, r.file.size() + 512);
    }
}

// The shared media samples: who takes them, what the analysis leaves, their lengths.
class MakerRawSampleTest : public MakerRawFileTest {
protected:
    std::vector<uint8_t> sample(const std::string& name)
    {
        auto path = FixtureFiles::unzip("media-samples.zip", "media-samples/" + name, dir.path());
        return path.empty() ? std::vector<uint8_t>{} : FixtureFiles::readAll(path);
    }
    // The class's answer and length, and the context they leave.
    std::optional<uint64_t> carveSample(
        const std::string& className, const std::vector<uint8_t>& file, ScanContext& context)
    {
        DiskImage image(0);
        image.put(kFileOffset, file);
        return carve(className, image, kFileOffset, context);
    }
};

TEST_F(MakerRawSampleTest, CanonNikonAndSigmaSamplesAreTakenAndSized)
{
    struct Row {
        const char* file;
        const char* parentKey;
        uint64_t length;
    };
    // The samples have their image data cut out, so their strips end early: the CR2's raw
    // strip at 8664 (its full-size JPEG, 26 bytes, is too small to hand on), the NEF's raw
    // SubIFD at 1394 (+ 512).
    for (const Row& r : {Row{"CanonRaw.cr2", "cr2", 8664}, Row{"Nikon.nef", "nef", 1394 + 512},
             Row{"Sigma.x3f", "x3f", 1464}}) {
        SCOPED_TRACE(r.file);
        auto file = sample(r.file);
        ASSERT_FALSE(file.empty());
        for (uint32_t bytesPerSector : {512u, 4096u}) {
            auto outcome = test(file, bytesPerSector);
            EXPECT_EQ(outcome.parentKey, r.parentKey);
            EXPECT_EQ(outcome.length, r.length);
            EXPECT_FALSE(outcome.preview);
        }
    }
    ScanContext cr2(512);
    EXPECT_EQ(carveSample("Cr2FileCheck", sample("CanonRaw.cr2"), cr2), 8664u);
    EXPECT_EQ(TiffFamily::which(cr2, ~0u), TiffFlags(CanonCr2Found));
    EXPECT_EQ(reportOf(cr2), reportAt(true, 8680, 26));
    ScanContext nef(512);
    EXPECT_EQ(carveSample("NefFileCheck", sample("Nikon.nef"), nef), 1394u + 512);
    EXPECT_EQ(TiffFamily::which(nef, ~0u), TiffFlags(NikonNefFound));
    EXPECT_EQ(reportOf(nef), reportAt(true, 1120, 29));
}

TEST_F(MakerRawSampleTest, ThePanasonicSampleIsIdentifiedAndItsPreviewMeasured)
{
    auto file = sample("Panasonic.rw2");
    ASSERT_EQ(file.size(), 12344u);
    ScanContext context(512);
    // Its StripOffsets reads 0xFFFFFFFF (the data cut out): the strip would end 4 GiB on.
    EXPECT_EQ(carveSample("RawPanasonicFileCheck", file, context), 0u);
    EXPECT_EQ(TiffFamily::which(context, ~0u), TiffFlags(RawPanasonicFound));
    // The preview of tag 46 at 1536 ends with its FF D9 10,715 bytes on.
    EXPECT_EQ(reportOf(context), reportAt(true, 1536, 10717));

    // With StripOffsets at the raw data (tag 280, 12,322) the file is sized and the preview
    // handed on.
    for (int k = 0; k < 4; ++k)
        file[24 + 2 + 12 * 31 + 8 + size_t(k)] = uint8_t(12322u >> (8 * k));
    auto outcome = test(file, 512);
    EXPECT_EQ(outcome.parentKey, "raw");
    EXPECT_EQ(outcome.length, 12322u + 20511792 + 512);
    ASSERT_TRUE(outcome.preview);
    EXPECT_EQ(outcome.preview->size, 10717u);
}

} // namespace
