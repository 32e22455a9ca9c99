// Files written by cameras and image programs (the shared media samples): which camera the
// analysis of each TIFF-family profile finds, the length of the TIFF image and those of the
// RAW files.
#include "CameraAnalysis.h"
#include "FixtureFiles.h"
#include "ReadVolume.h"
#include "ValidatorTest.h"

#include <functional>

namespace {

constexpr TiffFlags kAllFlags = (1u << 18) - 1;
constexpr TiffFlags kCanonTiff = CanonRawTiff | RawTiffFound | TiffFound;

struct Verdict {
    bool answer;
    TiffFlags flags;
};

struct SampleCase {
    const char* file;
    // As the ARW profile examines them: 8 characters of the Make, 30 of the Model.
    const char* make;
    const char* model;
    Verdict arw, sr2, kdc, k25, dcr, tiff;
};

void PrintTo(const SampleCase& c, std::ostream* os)
{
    *os << c.file;
}

class MediaSampleTest : public ValidatorTest {
protected:
    struct Row {
        CameraProfile (*profile)();
        Verdict expected;
    };

    std::vector<uint8_t> sample(const std::string& name)
    {
        auto path = FixtureFiles::unzip("media-samples.zip", "media-samples/" + name, dir.path());
        return path.empty() ? std::vector<uint8_t>{} : FixtureFiles::readAll(path);
    }

    // Each row's profile analyses the sample at kFileOffset of a disk; check looks further
    // at each analysis.
    void analyseEach(const std::string& name, std::initializer_list<Row> rows,
        const std::function<void(const CameraAnalysis&)>& check = {})
    {
        auto file = sample(name);
        ASSERT_FALSE(file.empty()) << name;
        DiskImage image(0);
        image.put(kFileOffset, file);
        std::string path = image.write(dir, "disk.img");
        ReadVolume reader;
        for (const Row& r : rows) {
            ScanContext context(512);
            CameraAnalysis analysis(r.profile(), reader, path, context);
            SCOPED_TRACE(TiffFamily::className(analysis.profile().member));
            EXPECT_EQ(analysis.analyse(image.header(kFileOffset), kFileOffset / 512), r.expected.answer);
            EXPECT_EQ(TiffFamily::which(context, kAllFlags), r.expected.flags);
            if (check)
                check(analysis);
        }
        EXPECT_TRUE(controller.alerts().empty());
    }
};

class CameraSampleTest : public MediaSampleTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(CameraSampleTest, IsIdentifiedByEachProfile)
{
    VYN_NEEDS_SHARED_FIXTURES();
    const SampleCase& c = GetParam();
    analyseEach(c.file,
        {Row{CameraProfile::arw, c.arw}, Row{CameraProfile::sr2, c.sr2}, Row{CameraProfile::kdc, c.kdc},
            Row{CameraProfile::k25, c.k25}, Row{CameraProfile::dcr, c.dcr}, Row{CameraProfile::tiff, c.tiff}},
        [&](const CameraAnalysis& analysis) {
            if (analysis.profile().member == TiffFamilyMember::Arw) {
                EXPECT_EQ(analysis.makeText(), c.make);
                EXPECT_EQ(analysis.modelText(), c.model);
            }
        });
}

constexpr Verdict kNo{false, 0};

INSTANTIATE_TEST_SUITE_P(MediaSamples, CameraSampleTest,
    ::testing::Values(
        // A Canon TIFF (not a CR2): a camera TIFF with the Canon preview rule; TIFF takes it.
        SampleCase{"ExifTool.tif", "Canon", "Canon EOS DIGITAL REBEL", {false, kCanonTiff}, {false, kCanonTiff},
            {false, kCanonTiff}, {false, kCanonTiff}, {false, kCanonTiff}, {true, kCanonTiff}},
        // "CR" at header bytes 8-9: a CR2, which ends the analysis at the Make.
        SampleCase{"CanonRaw.cr2", "Canon", "", {false, CanonCr2Found}, {false, CanonCr2Found},
            {false, CanonCr2Found}, {false, CanonCr2Found}, {false, CanonCr2Found}, kNo},
        // A DNG with a Canon Make: ARW and TIFF go on to the DNG stop; the Kodak and Sony
        // forms end at the Canon Make with a camera TIFF.
        SampleCase{"DNG.dng", "Canon", "Canon EOS 350D DIGITAL", {false, CanonRawTiff | PentaxDngFound},
            {false, kCanonTiff}, {false, kCanonTiff}, {false, kCanonTiff}, {false, kCanonTiff},
            {false, CanonRawTiff | RawTiffFound}},
        SampleCase{"Nikon.nef", "NIKON CO", "NIKON D70", {false, NikonNefFound}, {false, NikonNefFound},
            {false, NikonNefFound}, {false, NikonNefFound}, {false, NikonNefFound}, kNo},
        // "U" and a zero byte in place of the magic, and a Panasonic Make.
        SampleCase{"Panasonic.rw2", "Panasoni", "DMC-LX3", {false, RawPanasonicFound}, {false, RawPanasonicFound},
            {false, RawPanasonicFound}, {false, RawPanasonicFound}, {false, RawPanasonicFound},
            {false, RawPanasonicFound}},
        SampleCase{"CanonRaw.crw", "", "", {false, CanonCrwFound}, {false, CanonCrwFound}, {false, CanonCrwFound},
            {false, CanonCrwFound}, {false, CanonCrwFound}, {false, CanonCrwFound}},
        SampleCase{"FujiFilm.raf", "", "", kNo, kNo, kNo, kNo, kNo, kNo},
        SampleCase{"Minolta.mrw", "", "", kNo, kNo, kNo, kNo, kNo, kNo},
        SampleCase{"Sigma.x3f", "", "", kNo, kNo, kNo, kNo, kNo, kNo},
        SampleCase{"KyoceraRaw.raw", "", "", kNo, kNo, kNo, kNo, kNo, kNo}),
    [](const auto& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (ch == '.')
                ch = '_';
        return name;
    });

TEST_F(CameraSampleTest, ExifToolTiffIsSizedByTheCameraSum)
{
    auto file = sample("ExifTool.tif");
    ASSERT_EQ(file.size(), 4864u);
    // One directory at 8 without an Exif IFD: 8, the 3561 bytes of the 19 entries whose
    // value field lies past it (inline SHORT and LONG values among them), the strip's end
    // at 4864, and 512.
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        EXPECT_EQ(carveFile("TiffFileCheck", file, bytesPerSector), 8u + 3561 + 4864 + 512);
    }
}

// The PEF and DNG profiles over the same samples.
struct PentaxDngSampleCase {
    const char* file;
    Verdict pef, dng;
};

void PrintTo(const PentaxDngSampleCase& c, std::ostream* os)
{
    *os << c.file;
}

class PentaxDngSampleTest : public MediaSampleTest, public ::testing::WithParamInterface<PentaxDngSampleCase> {};

TEST_P(PentaxDngSampleTest, IsIdentifiedByThePefAndDngProfiles)
{
    analyseEach(GetParam().file, {Row{CameraProfile::pef, GetParam().pef}, Row{CameraProfile::dng, GetParam().dng}});
}

std::string sampleName(const std::string& file)
{
    std::string name = file;
    for (char& ch : name)
        if (ch == '.')
            ch = '_';
    return name;
}

constexpr TiffFlags kCanonDng = PentaxDngFound | CanonRawTiff | RawTiffFound;

INSTANTIATE_TEST_SUITE_P(MediaSamples, PentaxDngSampleTest,
    ::testing::Values(PentaxDngSampleCase{"ExifTool.tif", {false, kCanonTiff}, {false, kCanonTiff}},
        PentaxDngSampleCase{"CanonRaw.cr2", {false, CanonCr2Found}, {false, CanonCr2Found}},
        // A Canon Make, SubIFDs and DNGVersion: DNG takes it, PEF leaves it the DNG flag.
        PentaxDngSampleCase{"DNG.dng", {false, kCanonDng}, {true, kCanonDng}},
        PentaxDngSampleCase{"Nikon.nef", {false, NikonNefFound}, {false, NikonNefFound}},
        PentaxDngSampleCase{"Panasonic.rw2", {false, RawPanasonicFound}, {false, RawPanasonicFound}},
        PentaxDngSampleCase{"CanonRaw.crw", {false, CanonCrwFound}, {false, CanonCrwFound}},
        PentaxDngSampleCase{"FujiFilm.raf", kNo, kNo}, PentaxDngSampleCase{"Minolta.mrw", kNo, kNo},
        PentaxDngSampleCase{"Sigma.x3f", kNo, kNo}, PentaxDngSampleCase{"KyoceraRaw.raw", kNo, kNo}),
    [](const auto& info) { return sampleName(info.param.file); });

struct LaterMemberSampleCase {
    const char* file;
    Verdict cr2, nef, orf, panasonic, leica, threefr;
};

void PrintTo(const LaterMemberSampleCase& c, std::ostream* os)
{
    *os << c.file;
}

class LaterMemberSampleTest : public MediaSampleTest, public ::testing::WithParamInterface<LaterMemberSampleCase> {};

TEST_P(LaterMemberSampleTest, IsIdentifiedByTheProfilesOfCr2ToHasselblad)
{
    const LaterMemberSampleCase& c = GetParam();
    analyseEach(c.file,
        {Row{CameraProfile::cr2, c.cr2}, Row{CameraProfile::nef, c.nef}, Row{CameraProfile::orf, c.orf},
            Row{CameraProfile::rawPanasonic, c.panasonic}, Row{CameraProfile::leica, c.leica},
            Row{CameraProfile::threefr, c.threefr}});
}

INSTANTIATE_TEST_SUITE_P(MediaSamples, LaterMemberSampleTest,
    ::testing::Values(
        // Canon and NIKON Makes: CR2 and NEF make the plain ones camera TIFFs; the members
        // after TIFF answer no at once.
        LaterMemberSampleCase{"ExifTool.tif", {false, kCanonTiff}, {false, kCanonTiff}, kNo, kNo, kNo, kNo},
        LaterMemberSampleCase{"CanonRaw.cr2", {true, CanonCr2Found}, kNo, kNo, kNo, kNo, kNo},
        // The DNG tag clears what the Canon Make set, but for the camera-TIFF flags.
        LaterMemberSampleCase{"DNG.dng", {false, CanonRawTiff | RawTiffFound}, {false, CanonRawTiff | RawTiffFound},
            kNo, kNo, kNo, kNo},
        LaterMemberSampleCase{"Nikon.nef", {false, NikonNefFound}, {true, NikonNefFound}, kNo, kNo, kNo, kNo},
        LaterMemberSampleCase{"Panasonic.rw2", {false, RawPanasonicFound}, {false, RawPanasonicFound},
            {false, RawPanasonicFound}, {true, RawPanasonicFound}, kNo, kNo},
        LaterMemberSampleCase{"CanonRaw.crw", {false, CanonCrwFound}, {false, CanonCrwFound}, {false, CanonCrwFound},
            {false, CanonCrwFound}, {false, CanonCrwFound}, {false, CanonCrwFound}},
        LaterMemberSampleCase{"FujiFilm.raf", kNo, kNo, kNo, kNo, kNo, kNo},
        LaterMemberSampleCase{"Minolta.mrw", kNo, kNo, kNo, kNo, kNo, kNo},
        LaterMemberSampleCase{"Sigma.x3f", kNo, kNo, kNo, kNo, kNo, kNo},
        LaterMemberSampleCase{"KyoceraRaw.raw", kNo, kNo, kNo, kNo, kNo, kNo}),
    [](const auto& info) { return sampleName(info.param.file); });

// The samples of the formats sized by the RAW validators: accepted by their own header
// tests, and sized from what their headers say (most have their image data cut out, so
// their lengths pass the files' ends).
struct RawSampleCase {
    const char* file;
    const char* className;
    uint64_t length;
    bool littleEndian;
    bool bigEndian;
    // The preview the length reports; size 0: none.
    uint64_t previewOffset;
    uint64_t previewSize;
    bool previewFlag;
};

void PrintTo(const RawSampleCase& c, std::ostream* os)
{
    *os << c.file;
}

class RawSampleTest : public MediaSampleTest, public ::testing::WithParamInterface<RawSampleCase> {};

TEST_P(RawSampleTest, IsAcceptedAndSizedFromItsHeader)
{
    const RawSampleCase& c = GetParam();
    auto file = sample(c.file);
    ASSERT_FALSE(file.empty()) << c.file;
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        DiskImage image(0);
        image.put(kFileOffset, file);
        ScanContext context(bytesPerSector);
        auto check = make(c.className, image, context);
        ASSERT_TRUE(check);
        auto header = image.header(kFileOffset);
        uint64_t sector = kFileOffset / bytesPerSector;
        ASSERT_TRUE(check->isFile(header, sector));
        EXPECT_EQ(context.bLittleEndianFile, c.littleEndian);
        EXPECT_EQ(context.bBigEndianFile, c.bigEndian);
        EXPECT_EQ(check->fileSizeCalculation(header, sector), c.length);
        EXPECT_EQ(context.bRawJpgFileFound, c.previewFlag);
        EXPECT_EQ(context.u64RawJpgFileSize, c.previewSize);
        if (c.previewSize) {
            EXPECT_EQ(context.u64RawJpgFileSectorNumber, sector + c.previewOffset / bytesPerSector);
            EXPECT_EQ(context.uExtraBytesOfJpgFileOffset, c.previewOffset % bytesPerSector);
        }
    }
    EXPECT_TRUE(controller.alerts().empty());
}

INSTANTIATE_TEST_SUITE_P(MediaSamples, RawSampleTest,
    ::testing::Values(
        // The heap's last value lies before 1 MiB: the search does not find it.
        RawSampleCase{"CanonRaw.crw", "CrwFileCheck", 0xF00000, true, false, 0, 0, false},
        // Raw data of 22 bytes (what the sample kept) at 38408, given a second time at 132,
        // so counted twice: the file's end, plus 512. The preview at 148, of 12167 bytes.
        RawSampleCase{"FujiFilm.raf", "RafFileCheck", 38408 + 2 * 22 + 512, false, false, 148, 12167, true},
        // Image data at 2572 + 8, 2456 × 3272 pixels packed in 12 bits, plus 512.
        RawSampleCase{"Minolta.mrw", "MrwFileCheck", 2580 + 2456 * 3272 * 3 / 2 + 512, false, false, 0, 0, false},
        // The raw tiles of the first SubIFD end at 12516; the second SubIFD's 26-byte preview
        // is added, and 512.
        RawSampleCase{"DNG.dng", "DngFileCheck", 12516 + 26 + 512, false, true, 12780, 26, true},
        // The raw strip of the last directory ends at 8664; IFD0's strip, the full-size
        // JPEG of 26 bytes (what the sample kept), is the preview.
        RawSampleCase{"CanonRaw.cr2", "Cr2FileCheck", 8664, true, false, 8680, 26, true},
        // The raw SubIFD's strip ends at 1394; the other SubIFD names a preview of 29 bytes.
        RawSampleCase{"Nikon.nef", "NefFileCheck", 1394 + 512, true, false, 1120, 29, true},
        // Its StripOffsets reads 0xFFFFFFFF (the data cut out), so the raw data would end 4 GiB
        // on: no length. The preview of tag 46 at 1536 is measured to its end marker.
        RawSampleCase{"Panasonic.rw2", "RawPanasonicFileCheck", 0, true, false, 1536, 10717, true},
        // The section directory at 1388 of 5 entries; its first section holds no JPEG.
        RawSampleCase{"Sigma.x3f", "X3fFileCheck", 1388 + 12 * 5 + 16, false, false, 0, 0, false}),
    [](const auto& info) { return sampleName(info.param.file); });

} // namespace
