// Files written by cameras and image programs (the shared media samples): which camera the
// analysis of each TIFF-family profile finds, and the length of the TIFF image.
#include "CameraAnalysis.h"
#include "FixtureFiles.h"
#include "ReadVolume.h"
#include "ValidatorTest.h"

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

class CameraSampleTest : public ValidatorTest, public ::testing::WithParamInterface<SampleCase> {
protected:
    std::vector<uint8_t> sample(const std::string& name)
    {
        auto path = FixtureFiles::unzip("media-samples.zip", "media-samples/" + name, dir.path());
        return path.empty() ? std::vector<uint8_t>{} : FixtureFiles::readAll(path);
    }
};

TEST_P(CameraSampleTest, IsIdentifiedByEachProfile)
{
    VYN_NEEDS_SHARED_FIXTURES();
    const SampleCase& c = GetParam();
    auto file = sample(c.file);
    ASSERT_FALSE(file.empty()) << c.file;
    DiskImage image(0);
    image.put(kFileOffset, file);
    std::string path = image.write(dir, "disk.img");
    ReadVolume reader;
    struct Row {
        CameraProfile (*profile)();
        Verdict expected;
    };
    for (const Row& r : {Row{CameraProfile::arw, c.arw}, Row{CameraProfile::sr2, c.sr2}, Row{CameraProfile::kdc, c.kdc},
             Row{CameraProfile::k25, c.k25}, Row{CameraProfile::dcr, c.dcr}, Row{CameraProfile::tiff, c.tiff}}) {
        ScanContext context(512);
        CameraAnalysis analysis(r.profile(), reader, path, context);
        SCOPED_TRACE(TiffFamily::className(analysis.profile().member));
        EXPECT_EQ(analysis.analyse(image.header(kFileOffset), kFileOffset / 512), r.expected.answer);
        EXPECT_EQ(TiffFamily::which(context, kAllFlags), r.expected.flags);
        if (analysis.profile().member == TiffFamilyMember::Arw) {
            EXPECT_EQ(analysis.makeText(), c.make);
            EXPECT_EQ(analysis.modelText(), c.model);
        }
    }
    EXPECT_TRUE(controller.alerts().empty());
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

} // namespace
