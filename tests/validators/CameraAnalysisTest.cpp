// The analysis of a TIFF-based candidate's first directory by each profile of the TIFF
// family: the answer and the flags it leaves for the members after it.
#include "CameraAnalysis.h"
#include "CameraTiffFiles.h"
#include "ReadVolume.h"
#include "TiffBuilder.h"
#include "ValidatorTest.h"

#include <sstream>

namespace {

using Camera = CameraTiffFiles::Camera;

// The low 18 bits, 0x3FFFF, one for each name in flagNames. A new flag needs this width, that
// table and its loop bound changed together.
constexpr TiffFlags kAllFlags = (1u << 18) - 1;

// Turns a flag set into names so that a failed comparison can be read. The name at index k stands
// for bit k, so the table must follow the bit order of the flags: a value of 5, bits 0 and 2,
// gives "Sr2 K25 ". Bits above 17 are left out.
std::string flagNames(TiffFlags flags)
{
    static const char* const kNames[] = {"Sr2", "Kdc", "K25", "Dcr", "Pef", "Dng", "Cr2", "Nef", "Tiff", "Orf",
        "Panasonic", "Leica", "Threefr", "Crw", "RawTiff", "CanonRawTiff", "A100", "A700"};
    std::ostringstream out;
    for (int k = 0; k < 18; ++k)
        if (flags & (1u << k))
            out << kNames[k] << " ";
    return out.str();
}

// One file asked of one profile, with a context fresh for the candidate.
struct Result {
    // What one analysis leaves behind: its answer, the flags and byte order it set in the context,
    // and the Make and Model text as far as the profile examined them. The flags matter even when
    // the answer is no, because later members of the family read them.
    bool answer;
    TiffFlags flags;
    bool littleEndian;
    bool bigEndian;
    std::string make;
    std::string model;
};

class CameraAnalysisTest : public ValidatorTest {
protected:
    // Writes the file into a disk image at kFileOffset and analyses it there, passing the first
    // bytes as the header and leaving the reader to fetch the rest from the image on disk. The
    // start is given as a sector number, so kFileOffset must be a multiple of bytesPerSector; a
    // remainder would be lost in the division and the analysis would look in the wrong place.
    Result analyse(CameraProfile profile, const std::vector<uint8_t>& file, uint32_t bytesPerSector = 512)
    {
        DiskImage image(0);
        image.put(kFileOffset, file);
        std::string path = image.write(dir, "disk.img");
        // A new context for each call keeps the flags of one file from deciding the answer for the
        // next.
        ScanContext context(bytesPerSector);
        CameraAnalysis analysis(std::move(profile), reader, path, context);
        bool answer = analysis.analyse(image.header(kFileOffset), kFileOffset / bytesPerSector);
        // Asking for kAllFlags returns the whole set, so a flag that should not be there shows up
        // as well as one that is missing. Everything is held by value in Result, because the
        // context and the analysis end with this call.
        return {answer, TiffFamily::which(context, kAllFlags), context.bLittleEndianFile, context.bBigEndianFile,
            analysis.makeText(), analysis.modelText()};
    }

    ReadVolume reader;
};

// The file and the profile are function pointers, so the table stays small and each test builds
// its own bytes. Lambdas fit only if they capture nothing. The name becomes part of the test name
// and has to be unique and made of letters, digits and underscores.
struct ProfileCase {
    std::string name;
    std::vector<uint8_t> (*file)();
    CameraProfile (*profile)();
    bool answer;
    TiffFlags flags;
};

// The expected outcome for one profile. A no can still come with flags: CR2 refuses a Nikon NEF
// but leaves NikonNefFound.
struct Verdict {
    bool answer;
    TiffFlags flags;
};

// GoogleTest finds this by argument-dependent lookup. Without it the parameter would be printed as
// raw bytes, including pointer values that say nothing to the reader.
void PrintTo(const ProfileCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileTest : public CameraAnalysisTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileTest, AnswersAndLeavesItsFlags)
{
    const ProfileCase& c = GetParam();
    // The verdict must not depend on the sector size, which changes both the context and the
    // sector number passed for the same byte offset.
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        auto r = analyse(c.profile(), c.file(), bytesPerSector);
        EXPECT_EQ(r.answer, c.answer);
        EXPECT_EQ(flagNames(r.flags), flagNames(c.flags));
    }
    // Refusing a file is a normal outcome, so no row may raise an alert.
    EXPECT_TRUE(controller.alerts().empty());
}

// Shortens the builders below. In lateSix, allSix and pentaxAndDng a parameter of the same name
// hides it.
std::vector<uint8_t> file(const Camera& c)
{
    return CameraTiffFiles::camera(c);
}

std::vector<uint8_t> sonyR1()
{
    return file(Camera("SONY", "DSC-R1").withSubIFDs());
}
// One character more than DSC-R1: SR2 matches the start of the Model and still says yes, while ARW
// compares the whole text and sets nothing.
std::vector<uint8_t> sonyR1Longer()
{
    return file(Camera("SONY", "DSC-R1X").withSubIFDs());
}
// The text after A700 shows that ARW needs only the start of this Model, unlike its DSC-R1 row.
std::vector<uint8_t> sonyA700()
{
    return file(Camera("SONY", "DSLR-A700 II").withSubIFDs());
}
std::vector<uint8_t> sonyA100()
{
    return file(Camera("SONY", "DSLR-A100").withSubIFDs());
}
// Differs from nikonNef only in lacking SubIFDs, and that alone makes it a camera TIFF instead of
// a NEF.
std::vector<uint8_t> nikonPlain()
{
    return file(Camera("NIKON CORPORATION", "NIKON D70"));
}
std::vector<uint8_t> nikonNef()
{
    return file(Camera("NIKON CORPORATION", "NIKON D70").withSubIFDs());
}
// The explicit length of 8 keeps the zero bytes, which a plain literal would lose at the first
// one. This header mark is what separates a CR2 from canonTiff, which has a Canon Make too but
// counts as a camera TIFF.
std::vector<uint8_t> canonCr2()
{
    return file(Camera("Canon", "Canon EOS 350D DIGITAL").headerAt8(std::string("CR\x02\0\0\0\0\0", 8)));
}
std::vector<uint8_t> canonTiff()
{
    return file(Camera("Canon", "Canon EOS DIGITAL REBEL"));
}
// The number of chained directories decides: one or two make a camera TIFF, three a PEF that the
// PEF profile accepts. With four, PEF still sets PentaxPefFound but answers no.
std::vector<uint8_t> pentax(int directories)
{
    return file(Camera("PENTAX Corporation", "PENTAX K10D").bigEndian().chainOf(directories));
}
// Tag 50706 is DNGVersion. With a PENTAX Make and a single directory, both the DNG rule and the
// plain TIFF rule have something to find, so this file shows which flags survive when they meet.
std::vector<uint8_t> pentaxDng()
{
    return file(Camera("PENTAX", "PENTAX K10D").withTag(50706));
}
// Without a Make no maker's rule can apply, so PentaxDngFound can come only from the DNG tag.
std::vector<uint8_t> dngWithoutMake()
{
    return file(Camera("", "").withTag(50706));
}
// "RO" takes the place of the usual TIFF magic number at offset 2.
std::vector<uint8_t> olympus()
{
    return file(Camera("OLYMPUS IMAGING CORP.", "E-3").headerAt2("RO"));
}
// The length of 2 keeps the zero after the U; both bytes are part of the mark.
// panasonicWithTheMagic has the same Make and Model without it and is not taken as a Panasonic
// RAW.
std::vector<uint8_t> panasonic()
{
    return file(Camera("Panasonic", "DMC-LX3").headerAt2(std::string("U\0", 2)));
}
std::vector<uint8_t> leica()
{
    return file(Camera("LEICA", "D-LUX 4").headerAt2(std::string("U\0", 2)));
}
std::vector<uint8_t> hasselblad()
{
    return file(Camera("Hasselblad", "H3D").withSubIFDs());
}
std::vector<uint8_t> phaseOne()
{
    return file(Camera("Phase One", "P45").withSubIFDs());
}
std::vector<uint8_t> kodakDc25()
{
    return file(Camera("Eastman Kodak Company", "KODAK DC25").withSubIFDs());
}
std::vector<uint8_t> kodakDc120()
{
    return file(Camera("Eastman Kodak Company", "Kodak DC120").withSubIFDs());
}
std::vector<uint8_t> kodakDcs()
{
    return file(Camera("Eastman Kodak Company", "DCS Pro SLR/n").withSubIFDs());
}
// "Kodak DC120" is exactly 11 characters, and the Model says nothing useful, so only a profile
// that reads that much of the Make can recognise the camera.
std::vector<uint8_t> kodakMakeDc120()
{
    return file(Camera("Kodak DC120 camera", "ZOOM").withSubIFDs());
}
// Builds a first directory with an exact number of entries: Make, Model and SubIFDs, then fillers
// with rising tags from 1003. For 100 entries the last filler is tag 1099. The count must be at
// least 3, since the three fixed entries are written in any case.
std::vector<uint8_t> entries(uint16_t count)
{
    TiffBuilder b;
    int d = b.directory();
    b.text(d, 271, "SONY");
    b.text(d, 272, "DSC-R1");
    b.numbers(d, 330, TiffBuilder::kLong, {8});
    for (uint16_t k = 3; k < count; ++k)
        b.numbers(d, uint16_t(1000 + k), TiffBuilder::kLong, {1});
    return b.build();
}
std::vector<uint8_t> threeEntries()
{
    return entries(3);
}
// Holds the 16 header bytes and zeros up to 512, with no directory at all, so CanonCrwFound has to
// come from the header alone, before any entry is read.
std::vector<uint8_t> crw()
{
    std::string head("II\x1a\0\0\0HEAPCCDR\x01\0", 16);
    std::vector<uint8_t> f(head.begin(), head.end());
    f.resize(512);
    return f;
}

// A camera TIFF with a Canon Make carries CanonRawTiff on top of the two flags of kCameraTiff.
constexpr TiffFlags kCanonTiff = CanonRawTiff | RawTiffFound | TiffFound;
constexpr TiffFlags kCameraTiff = RawTiffFound | TiffFound;

// A CR2 in every other respect; the added DNG tag makes all six profiles of lateSix answer no and
// leave no flag.
std::vector<uint8_t> canonCr2WithDng()
{
    return file(Camera("Canon", "Canon EOS 350D DIGITAL").headerAt8(std::string("CR\x02\0\0\0\0\0", 8)).withTag(50706));
}
std::vector<uint8_t> olympusRs()
{
    return file(Camera("OLYMPUS IMAGING CORP.", "E-3").headerAt2("RS"));
}
std::vector<uint8_t> panasonicWithTheMagic()
{
    return file(Camera("Panasonic", "DMC-LX3"));
}
std::vector<uint8_t> hasselbladWithoutSubIfds()
{
    return file(Camera("Hasselblad", "H3D"));
}

// One file asked of the profiles of CR2, NEF, ORF, Panasonic, Leica and Hasselblad.
std::vector<ProfileCase> lateSix(const std::string& name, std::vector<uint8_t> (*file)(), Verdict cr2, Verdict nef,
    Verdict orf, Verdict panasonic, Verdict leica, Verdict threefr)
{
    // The verdicts are matched to profiles by position only, so two swapped arguments compile and
    // test the wrong thing. The suffixes keep test names unique when the same file name is also
    // given to allSix or pentaxAndDng, as sony_dsc_r1 is.
    return {{name + "_cr2", file, CameraProfile::cr2, cr2.answer, cr2.flags},
        {name + "_nef", file, CameraProfile::nef, nef.answer, nef.flags},
        {name + "_orf", file, CameraProfile::orf, orf.answer, orf.flags},
        {name + "_panasonic", file, CameraProfile::rawPanasonic, panasonic.answer, panasonic.flags},
        {name + "_leica", file, CameraProfile::leica, leica.answer, leica.flags},
        {name + "_threefr", file, CameraProfile::threefr, threefr.answer, threefr.flags}};
}

// No answer and no flag left behind, which is stricter than a no that still marks the file for a
// later member.
constexpr Verdict kNo{false, 0};

// One file asked of each of the six profiles.
std::vector<ProfileCase> allSix(const std::string& name, std::vector<uint8_t> (*file)(), Verdict arw, Verdict sr2,
    Verdict kdc, Verdict k25, Verdict dcr, Verdict tiff)
{
    return {{name + "_arw", file, CameraProfile::arw, arw.answer, arw.flags},
        {name + "_sr2", file, CameraProfile::sr2, sr2.answer, sr2.flags},
        {name + "_kdc", file, CameraProfile::kdc, kdc.answer, kdc.flags},
        {name + "_k25", file, CameraProfile::k25, k25.answer, k25.flags},
        {name + "_dcr", file, CameraProfile::dcr, dcr.answer, dcr.flags},
        {name + "_tiff", file, CameraProfile::tiff, tiff.answer, tiff.flags}};
}

// One file asked of the PEF and DNG profiles.
std::vector<ProfileCase> pentaxAndDng(const std::string& name, std::vector<uint8_t> (*file)(), Verdict pef, Verdict dng)
{
    return {{name + "_pef", file, CameraProfile::pef, pef.answer, pef.flags},
        {name + "_dng", file, CameraProfile::dng, dng.answer, dng.flags}};
}

// Has a Canon Make, SubIFDs and DNGVersion together. Both profiles of pentaxAndDng leave the same
// three flags here, and only DNG answers yes.
std::vector<uint8_t> canonDng()
{
    return file(Camera("Canon", "Canon EOS 350D DIGITAL").withSubIFDs().withTag(50706));
}
// Uses tag 50721, a DNG colour matrix, instead of DNGVersion. PEF then keeps both its own flag and
// the DNG flag and still answers yes, while DNG says yes with the DNG flag alone.
std::vector<uint8_t> pentaxRawWithColorMatrix()
{
    return file(Camera("PENTAX", "PENTAX K10D").bigEndian().chainOf(3).withTag(50721));
}

// Asks the same files of many profiles, since a profile's flags differ with the rules it runs: on
// the three-directory PENTAX file CR2 leaves nothing, ARW leaves PentaxPefFound and answers no,
// and PEF leaves the same flag and answers yes. A change to one shared rule therefore tends to
// show in several rows.
const std::vector<ProfileCase> kProfileCases = [] {
    std::vector<std::vector<ProfileCase>> groups = {
        // Answer and flags per profile: CR2, NEF, ORF, Panasonic, Leica, Hasselblad. A Make
        // none of them names leaves nothing.
        lateSix("sony_dsc_r1", sonyR1, kNo, kNo, kNo, kNo, kNo, kNo),
        // CR2 and NEF make a plain TIFF a camera TIFF; the later members have no plain test,
        // and every one but CR2 and NEF answers no at a NIKON or Canon Make.
        lateSix("nikon_without_subifds", nikonPlain, {false, kCameraTiff}, {false, kCameraTiff}, kNo, kNo, kNo, kNo),
        lateSix("nikon_nef", nikonNef, {false, NikonNefFound}, {true, NikonNefFound}, kNo, kNo, kNo, kNo),
        // CR2 goes on after its Canon Make; NEF answers no there, setting nothing.
        lateSix("canon_cr2", canonCr2, {true, CanonCr2Found}, kNo, kNo, kNo, kNo, kNo),
        lateSix("canon_cr2_with_a_dng_tag", canonCr2WithDng, kNo, kNo, kNo, kNo, kNo, kNo),
        lateSix("canon_tiff", canonTiff, {false, kCanonTiff}, {false, kCanonTiff}, kNo, kNo, kNo, kNo),
        // ORF's PENTAX rule only moves the raw mark; Panasonic answers no at a PENTAX Make.
        lateSix(
            "pentax_tiff_of_one_directory", [] { return pentax(1); }, {false, kCameraTiff}, {false, kCameraTiff}, kNo,
            kNo, kNo, kNo),
        lateSix(
            "pentax_raw_of_three_directories", [] { return pentax(3); }, kNo, kNo, kNo, kNo, kNo, kNo),
        lateSix(
            "pentax_of_four_directories", [] { return pentax(4); }, kNo, kNo, kNo, kNo, kNo, kNo),
        lateSix("pentax_dng", pentaxDng, {false, RawTiffFound}, {false, RawTiffFound}, kNo, kNo, kNo, kNo),
        lateSix("dng_without_make", dngWithoutMake, kNo, kNo, kNo, kNo, kNo, kNo),
        // An OLYMPUS Make after "RO" or "RS" sets no raw mark here.
        lateSix("olympus_orf", olympus, {false, OlympusOrfFound}, {false, OlympusOrfFound}, {true, OlympusOrfFound},
            kNo, kNo, kNo),
        lateSix("olympus_orf_rs", olympusRs, {false, OlympusOrfFound}, {false, OlympusOrfFound},
            {true, OlympusOrfFound}, kNo, kNo, kNo),
        lateSix("panasonic_raw", panasonic, {false, RawPanasonicFound}, {false, RawPanasonicFound},
            {false, RawPanasonicFound}, {true, RawPanasonicFound}, kNo, kNo),
        // Without "U" 0 the Panasonic Make has no effect, and without a raw mark the
        // Panasonic analysis clears its flag.
        lateSix("panasonic_with_the_tiff_magic", panasonicWithTheMagic, {false, kCameraTiff}, {false, kCameraTiff}, kNo,
            kNo, kNo, kNo),
        // Panasonic sets the Leica flag and the raw mark but answers its own flag; Hasselblad
        // answers no at a LEICA Make.
        lateSix("leica_raw", leica, {false, LeicaFound}, {false, LeicaFound}, {false, LeicaFound}, {false, LeicaFound},
            {true, LeicaFound}, kNo),
        lateSix("hasselblad", hasselblad, {false, ThreefrFound}, {false, ThreefrFound}, {false, ThreefrFound},
            {false, ThreefrFound}, {false, ThreefrFound}, {true, ThreefrFound}),
        lateSix("hasselblad_without_subifds", hasselbladWithoutSubIfds, {false, kCameraTiff}, {false, kCameraTiff}, kNo,
            kNo, kNo, kNo),
        lateSix("phase_one", phaseOne, {false, kCameraTiff}, {false, kCameraTiff}, kNo, kNo, kNo, kNo),
        lateSix("canon_crw", crw, {false, CanonCrwFound}, {false, CanonCrwFound}, {false, CanonCrwFound},
            {false, CanonCrwFound}, {false, CanonCrwFound}, {false, CanonCrwFound}),
        // Answer and flags per profile: ARW, SR2, KDC, K25, DCR, TIFF.
        allSix("sony_dsc_r1", sonyR1, {false, SonySr2Found}, {true, SonySr2Found}, {false, 0}, {false, 0}, {false, 0},
            {false, 0}),
        // The whole-text row of ARW's Model test; SR2's own search wants only the start.
        allSix("sony_dsc_r1_longer", sonyR1Longer, {false, 0}, {true, SonySr2Found}, {false, 0}, {false, 0}, {false, 0},
            {false, 0}),
        allSix("sony_a700", sonyA700, {true, SonyArwA700}, {false, 0}, {false, 0}, {false, 0}, {false, 0}, {false, 0}),
        allSix("sony_a100", sonyA100, {true, SonyArwA100}, {false, 0}, {false, 0}, {false, 0}, {false, 0}, {false, 0}),
        // A plain TIFF with a Make is a camera TIFF for every profile; only TIFF takes it.
        allSix("nikon_without_subifds", nikonPlain, {false, kCameraTiff}, {false, kCameraTiff}, {false, kCameraTiff},
            {false, kCameraTiff}, {false, kCameraTiff}, {true, kCameraTiff}),
        allSix("nikon_nef", nikonNef, {false, NikonNefFound}, {false, NikonNefFound}, {false, NikonNefFound},
            {false, NikonNefFound}, {false, NikonNefFound}, {false, 0}),
        allSix("canon_cr2", canonCr2, {false, CanonCr2Found}, {false, CanonCr2Found}, {false, CanonCr2Found},
            {false, CanonCr2Found}, {false, CanonCr2Found}, {false, 0}),
        allSix("canon_tiff", canonTiff, {false, kCanonTiff}, {false, kCanonTiff}, {false, kCanonTiff},
            {false, kCanonTiff}, {false, kCanonTiff}, {true, kCanonTiff}),
        allSix("pentax_tiff_of_one_directory", [] { return pentax(1); }, {false, kCameraTiff}, {false, kCameraTiff},
            {false, kCameraTiff}, {false, kCameraTiff}, {false, kCameraTiff}, {true, kCameraTiff}),
        allSix("pentax_tiff_of_two_directories", [] { return pentax(2); }, {false, kCameraTiff}, {false, kCameraTiff},
            {false, kCameraTiff}, {false, kCameraTiff}, {false, kCameraTiff}, {true, kCameraTiff}),
        allSix("pentax_raw_of_three_directories", [] { return pentax(3); }, {false, PentaxPefFound},
            {false, PentaxPefFound}, {false, PentaxPefFound}, {false, PentaxPefFound}, {false, PentaxPefFound},
            {false, 0}),
        allSix("pentax_of_four_directories", [] { return pentax(4); }, {false, PentaxPefFound}, {false, PentaxPefFound},
            {false, PentaxPefFound}, {false, PentaxPefFound}, {false, PentaxPefFound}, {false, 0}),
        // The PENTAX rule finds the DNG tag, then the DNG stop clears the rest (and, in ARW,
        // the camera-TIFF flag).
        allSix("pentax_dng", pentaxDng, {false, PentaxDngFound}, {false, PentaxDngFound | RawTiffFound},
            {false, PentaxDngFound | RawTiffFound}, {false, PentaxDngFound | RawTiffFound},
            {false, PentaxDngFound | RawTiffFound}, {false, RawTiffFound}),
        allSix("dng_without_make", dngWithoutMake, {false, PentaxDngFound}, {false, PentaxDngFound},
            {false, PentaxDngFound}, {false, PentaxDngFound}, {false, PentaxDngFound}, {false, 0}),
        allSix("olympus_orf", olympus, {false, OlympusOrfFound}, {false, OlympusOrfFound}, {false, OlympusOrfFound},
            {false, OlympusOrfFound}, {false, OlympusOrfFound}, {false, OlympusOrfFound}),
        allSix("panasonic_raw", panasonic, {false, RawPanasonicFound}, {false, RawPanasonicFound},
            {false, RawPanasonicFound}, {false, RawPanasonicFound}, {false, RawPanasonicFound},
            {false, RawPanasonicFound}),
        allSix("leica_raw", leica, {false, LeicaFound}, {false, LeicaFound}, {false, LeicaFound}, {false, LeicaFound},
            {false, LeicaFound}, {false, LeicaFound}),
        allSix("hasselblad", hasselblad, {false, ThreefrFound}, {false, ThreefrFound}, {false, ThreefrFound},
            {false, ThreefrFound}, {false, ThreefrFound}, {false, ThreefrFound}),
        // A Phase One file with SubIFDs is a camera TIFF that TIFF takes.
        allSix("phase_one", phaseOne, {false, kCameraTiff}, {false, kCameraTiff}, {false, kCameraTiff},
            {false, kCameraTiff}, {false, kCameraTiff}, {true, kCameraTiff}),
        allSix("kodak_dc25", kodakDc25, {false, KodakK25Found}, {false, KodakK25Found}, {false, KodakK25Found},
            {true, KodakK25Found}, {false, 0}, {false, 0}),
        allSix("kodak_dc120", kodakDc120, {false, KodakKdcFound}, {false, KodakKdcFound}, {true, KodakKdcFound},
            {false, 0}, {false, 0}, {false, 0}),
        allSix("kodak_dcs", kodakDcs, {false, KodakDcrFound}, {false, KodakDcrFound}, {false, KodakDcrFound},
            {false, KodakDcrFound}, {true, KodakDcrFound}, {false, 0}),
        // Only KDC reads 11 characters of the Make.
        allSix("kodak_dc120_in_the_make", kodakMakeDc120, {false, 0}, {false, 0}, {true, KodakKdcFound}, {false, 0},
            {false, 0}, {false, 0}),
        // ARW wants four entries in IFD0, the others two.
        allSix("three_entries", threeEntries, {false, 0}, {true, SonySr2Found}, {false, 0}, {false, 0}, {false, 0},
            {false, 0}),
        allSix("canon_crw", crw, {false, CanonCrwFound}, {false, CanonCrwFound}, {false, CanonCrwFound},
            {false, CanonCrwFound}, {false, CanonCrwFound}, {false, CanonCrwFound}),
        // Answer and flags of PEF and DNG.
        pentaxAndDng("sony_dsc_r1", sonyR1, {false, 0}, {false, 0}),
        pentaxAndDng("nikon_without_subifds", nikonPlain, {false, kCameraTiff}, {false, kCameraTiff}),
        pentaxAndDng("nikon_nef", nikonNef, {false, NikonNefFound}, {false, NikonNefFound}),
        pentaxAndDng("canon_cr2", canonCr2, {false, CanonCr2Found}, {false, CanonCr2Found}),
        pentaxAndDng("canon_tiff", canonTiff, {false, kCanonTiff}, {false, kCanonTiff}),
        // DNG answers yes for any DNGVersion; PEF says no and leaves the DNG flag.
        pentaxAndDng("canon_dng", canonDng, {false, PentaxDngFound | CanonRawTiff | RawTiffFound},
            {true, PentaxDngFound | CanonRawTiff | RawTiffFound}),
        pentaxAndDng("dng_without_make", dngWithoutMake, {false, PentaxDngFound}, {true, PentaxDngFound}),
        pentaxAndDng("pentax_tiff_of_one_directory", [] { return pentax(1); }, {false, kCameraTiff},
            {false, kCameraTiff}),
        pentaxAndDng("pentax_tiff_of_two_directories", [] { return pentax(2); }, {false, kCameraTiff},
            {false, kCameraTiff}),
        pentaxAndDng("pentax_raw_of_three_directories", [] { return pentax(3); }, {true, PentaxPefFound}, {false, 0}),
        pentaxAndDng("pentax_of_four_directories", [] { return pentax(4); }, {false, PentaxPefFound}, {false, 0}),
        pentaxAndDng("pentax_dng", pentaxDng, {false, PentaxDngFound | RawTiffFound},
            {true, PentaxDngFound | RawTiffFound}),
        // A DNG tag after a PENTAX Make marks a PENTAX RAW of three directories a DNG too.
        pentaxAndDng("pentax_raw_with_a_colour_matrix", pentaxRawWithColorMatrix,
            {true, PentaxPefFound | PentaxDngFound}, {true, PentaxDngFound}),
        pentaxAndDng("olympus_orf", olympus, {false, OlympusOrfFound}, {false, OlympusOrfFound}),
        pentaxAndDng("panasonic_raw", panasonic, {false, RawPanasonicFound}, {false, RawPanasonicFound}),
        pentaxAndDng("leica_raw", leica, {false, LeicaFound}, {false, LeicaFound}),
        pentaxAndDng("hasselblad", hasselblad, {false, ThreefrFound}, {false, ThreefrFound}),
        pentaxAndDng("canon_crw", crw, {false, CanonCrwFound}, {false, CanonCrwFound}),
    };
    // Flattens the groups in order, because ValuesIn needs one sequence and makes one test of each
    // element.
    std::vector<ProfileCase> all;
    for (auto& g : groups)
        all.insert(all.end(), g.begin(), g.end());
    return all;
}();

// Names each test after its row, so that one file and profile can be picked with a filter; the
// default would be a bare index.
INSTANTIATE_TEST_SUITE_P(Files, ProfileTest, ::testing::ValuesIn(kProfileCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraAnalysisTest, NoTiffHeaderAnswersNoWithBothByteOrdersCleared)
{
    auto f = nikonPlain();
    // Spoils the byte-order mark and nothing else, so the directory behind it is still intact and
    // must not be used.
    f[0] = f[1] = 'X';
    for (auto profile : {CameraProfile::arw, CameraProfile::sr2, CameraProfile::tiff}) {
        auto r = analyse(profile(), f);
        EXPECT_FALSE(r.answer);
        EXPECT_FALSE(r.littleEndian || r.bigEndian);
        EXPECT_EQ(r.flags, 0u);
    }
    // The counterpart to the loop above: a file with a valid mark sets exactly one of the two byte
    // orders, so the cleared flags there are a result and not just a default.
    auto little = analyse(CameraProfile::tiff(), nikonPlain());
    EXPECT_TRUE(little.littleEndian && !little.bigEndian);
    auto big = analyse(CameraProfile::tiff(), pentax(1));
    EXPECT_TRUE(big.bigEndian && !big.littleEndian);
}

TEST_F(CameraAnalysisTest, ExaminesTheMakeAndModelAsFarAsItsProfileSays)
{
    // The texts are longer than the profiles read, so the cut shows each limit. ARW keeps 8
    // characters of the Make and 30 of the Model, which is still enough for KodakKdcFound; KDC
    // keeps the whole Make of 21 and 32 characters of the Model, ending in " a".
    auto f = file(Camera("Eastman Kodak Company", "KODAK P880 ZOOM DIGITAL CAMERA and more").withSubIFDs());
    auto arw = analyse(CameraProfile::arw(), f);
    EXPECT_EQ(arw.make, "Eastman ");
    EXPECT_EQ(arw.model, "KODAK P880 ZOOM DIGITAL CAMERA");
    EXPECT_EQ(flagNames(arw.flags), flagNames(KodakKdcFound));
    auto kdc = analyse(CameraProfile::kdc(), f);
    EXPECT_EQ(kdc.make, "Eastman Kodak Company");
    EXPECT_EQ(kdc.model, "KODAK P880 ZOOM DIGITAL CAMERA a");
    auto tiff = analyse(CameraProfile::tiff(), f);
    EXPECT_EQ(tiff.model, "") << "TIFF does not read the Model";
}

// Like ProfileCase but without flags, as these rows ask only whether a value outside its bounds
// leads to a no.
struct BoundCase {
    const char* name;
    std::vector<uint8_t> (*file)();
    CameraProfile (*profile)();
    bool answer;
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoundTest : public CameraAnalysisTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(BoundTest, ValuesOutsideTheirBoundsAnswerNo)
{
    EXPECT_EQ(analyse(GetParam().profile(), GetParam().file()).answer, GetParam().answer);
}

// Overwrites the offset of the first directory, stored at bytes 4 to 7. The sample is
// little-endian, so the low byte goes first: 0x9600001 becomes 01 00 60 09. The built directory
// really lies at 8, which is why that value is the one that succeeds.
std::vector<uint8_t> firstDirectoryAt(uint32_t field)
{
    auto f = file(Camera("SONY", "DSC-R1").withSubIFDs());
    f[4] = uint8_t(field);
    f[5] = uint8_t(field >> 8);
    f[6] = uint8_t(field >> 16);
    f[7] = uint8_t(field >> 24);
    return f;
}

// A SONY DSC-R1 whose Make or Model lies at offset.
std::vector<uint8_t> textAt(uint16_t tag, uint32_t offset)
{
    TiffBuilder b;
    int d = b.directory();
    // Brings the directory to six entries, above the four that ARW wants, so that a no for ARW is
    // not caused by a short directory.
    for (uint16_t t : {254, 256, 257})
        b.numbers(d, t, TiffBuilder::kLong, {1});
    // The counts, 5 for "SONY" and 7 for "DSC-R1", include the closing zero. Both exceed the four
    // bytes of an entry's value field, so the field is read as an offset. A tag that is neither
    // 271 nor 272 leaves both texts in place, which gives the control row model_in_place.
    if (tag == 271)
        b.raw(d, 271, TiffBuilder::kAscii, 5, TiffBuilder::number(offset));
    else
        b.text(d, 271, "SONY");
    if (tag == 272)
        b.raw(d, 272, TiffBuilder::kAscii, 7, TiffBuilder::number(offset));
    else
        b.text(d, 272, "DSC-R1");
    b.numbers(d, 330, TiffBuilder::kLong, {8});
    return b.build();
}

// The limits come in neighbouring values where possible: a directory at 8 passes and at 7 fails,
// 100 entries pass and 101 fail. The caps are 0x9600000, or 150 MiB, for the first directory and
// 0x6400000, or 100 MiB, for the Sony texts.
INSTANTIATE_TEST_SUITE_P(Bounds, BoundTest,
    ::testing::Values(BoundCase{"first_directory_at_8", [] { return firstDirectoryAt(8); }, CameraProfile::sr2, true},
        BoundCase{"first_directory_at_7", [] { return firstDirectoryAt(7); }, CameraProfile::sr2, false},
        BoundCase{"first_directory_past_the_cap", [] { return firstDirectoryAt(0x9600001); }, CameraProfile::sr2,
            false},
        BoundCase{"a_hundred_entries", [] { return entries(100); }, CameraProfile::sr2, true},
        BoundCase{"a_hundred_and_one_entries", [] { return entries(101); }, CameraProfile::sr2, false},
        // Offsets past the device's end read as zeros; those past the caps are refused.
        BoundCase{"make_at_the_sony_cap", [] { return textAt(271, 0x6400000); }, CameraProfile::sr2, false},
        BoundCase{"make_past_the_sony_cap", [] { return textAt(271, 0x6400001); }, CameraProfile::sr2, false},
        BoundCase{"model_past_the_sony_cap_for_arw", [] { return textAt(272, 0x6400001); }, CameraProfile::arw,
            false},
        BoundCase{"model_past_the_sony_search_cap", [] { return textAt(272, 0x6400001); }, CameraProfile::sr2,
            false},
        BoundCase{"model_not_bounded_in_kdc", [] { return textAt(272, 0xFFFFFFF0); }, CameraProfile::kdc, false},
        BoundCase{"model_in_place", [] { return textAt(0, 0); }, CameraProfile::sr2, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraAnalysisTest, AStopRequestAnswersNo)
{
    // The analysis sees this flag without having it passed in. Both files get a yes from these
    // profiles otherwise, so a no here can only come from the stop request.
    bCancelScanning = true;
    EXPECT_FALSE(analyse(CameraProfile::sr2(), sonyR1()).answer);
    EXPECT_FALSE(analyse(CameraProfile::tiff(), nikonPlain()).answer);
    // Has to be cleared before the last check, which shows that the same file is accepted again.
    // EXPECT_FALSE does not leave the test on failure, so this line is reached either way.
    bCancelScanning = false;
    EXPECT_TRUE(analyse(CameraProfile::sr2(), sonyR1()).answer);
}

} // namespace
