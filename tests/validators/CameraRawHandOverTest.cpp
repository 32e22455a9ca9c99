// What the camera RAW validators of Canon (CR2), Nikon, Olympus, Panasonic, Leica,
// Hasselblad and Sigma hand over: which class takes each file when every class is listed,
// the preview it hands on, the Panasonic preview reports, the X3F extension, and the answers
// later members give from an earlier member's analysis.
#include "ByteBuilder.h"
#include "CheckerList.h"
#include "RawCameraFiles.h"
#include "StillImageFiles.h"
#include "TiffBuilder.h"
#include "ValidatorRegistry.h"
#include "ValidatorTest.h"
#include "X3fFileCheck.h"

#include <functional>

namespace {

using B = TiffBuilder;
using File = RawCameraFiles::File;
using R = RawCameraFiles;

class CameraRawHandOverTest : public ValidatorTest {
protected:
    // What a run of the given classes files for the file at kFileOffset.
    Filed filedByList(const std::vector<uint8_t>& file, uint32_t bytesPerSector,
        std::span<const std::string_view> classes)
    {
        DiskImage image(0);
        image.put(kFileOffset, file);
        imagePath = image.write(dir, "disk.img");
        ScanContext context(bytesPerSector);
        CheckerList list(imagePath, context, classes);
        auto outcome = list.test(image.header(kFileOffset), kFileOffset / bytesPerSector);
        lastKey = outcome.parentKey;
        return {outcome.length, outcome.preview};
    }

    std::string lastKey;
};

TEST_F(CameraRawHandOverTest, EachFileGoesToItsOwnClassAmongAll)
{
    std::vector<std::string_view> all;
    for (const auto& entry : ValidatorRegistry::entries())
        all.push_back(entry.className);
    struct Row {
        const char* name;
        File file;
        const char* parentKey;
        uint64_t overSize;
    };
    const Row rows[] = {{"cr2", R::cr2(false), "cr2", 0}, {"nef", R::nef(true), "nef", 512},
        {"orf", R::orf(true, "RO", false), "orf", 512}, {"orf_noted", R::orf(false, "RS", true), "orf", 5500 + 512},
        {"rw2", R::rw2(true), "raw", 512}, {"rwl", R::rw2(false, "LEICA"), "lei", 512},
        {"threefr", R::threefr(true), "3fr", 0}, {"x3f", R::x3f(), "x3f", 0},
        {"sigma_tiff", File{R::sigmaTiff(true)}, "x3f", 512}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (uint32_t bytesPerSector : {512u, 4096u}) {
            SCOPED_TRACE(bytesPerSector);
            auto filed = filedByList(r.file.bytes, bytesPerSector, all);
            EXPECT_EQ(lastKey, r.parentKey);
            EXPECT_EQ(filed.length, r.file.bytes.size() + r.overSize);
            ASSERT_EQ(filed.preview.has_value(), r.file.previewSize > 0);
            if (!filed.preview)
                continue;
            uint64_t at = kFileOffset + r.file.previewOffset;
            EXPECT_EQ(filed.preview->sector, at / bytesPerSector);
            EXPECT_EQ(filed.preview->extraBytes, at % bytesPerSector);
            EXPECT_EQ(filed.preview->size, r.file.previewSize);
        }
    }
    EXPECT_TRUE(controller.alerts().empty());
}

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

class PanasonicReportTest : public CameraRawHandOverTest, public ::testing::WithParamInterface<PanasonicReportCase> {};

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
        PanasonicReportCase{"no_end_within_5_mib", 3000, jpegWithoutItsEnd(), 6 << 20, reportAt(true, 3000, 0x500001)},
        PanasonicReportCase{"at_the_position_bound", 0x6400000 - 512, StillImageFiles::jpeg(2886), 0,
            reportAt(true, 0x6400000 - 512, 3000)},
        PanasonicReportCase{"past_the_position_bound", 0x6400000, StillImageFiles::jpeg(2886), 0,
            reportAt(false, 0x6400000, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraRawHandOverTest, TheExtensionFollowsTheFormOfTheFileSizedLast)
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

TEST_F(CameraRawHandOverTest, LaterMembersAnswerFromTheFirstAnalysis)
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
        auto filed = filedByList(r.file, 512, r.classes);
        EXPECT_EQ(lastKey, r.parentKey);
        EXPECT_EQ(filed.length, r.file.size() + 512);
    }
}

} // namespace
