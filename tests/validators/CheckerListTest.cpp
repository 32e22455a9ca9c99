// The checker list's test of one candidate: the order of asking, the hand-over of the
// run's flags, the clearing after the candidate, and the TIFF family sharing one analysis
// for each selection of its classes.
#include "CameraAnalysis.h"
#include "CameraTiffFiles.h"
#include "CheckerList.h"
#include "InMemoryDevice.h"
#include "ReadVolume.h"
#include "ScanContext.h"
#include "TiffBuilder.h"
#include "TiffFileCheck.h"
#include "ValidatorTest.h"

#include <functional>

namespace {

// InMemoryDevice serves the test bytes under this path, and the analyses open the same path, so
// both sides must use this one constant.
const std::string kPath = "/dev/vyn-family";

// A validator that answers as told and writes down that it was asked.
class Scripted : public FileCheck {
public:
    // The log is held by reference and must outlive the validator. The defaults give a validator
    // that only refuses, so tests about the order of asking need no more than a name and a first
    // byte.
    Scripted(std::string name, uint32_t firstByte, std::vector<std::string>& log, bool accepts = false,
        uint64_t length = 0, std::function<void()> whenSized = {})
        : name_(std::move(name)), firstByte_(firstByte), log_(log), accepts_(accepts), length_(length),
          whenSized_(std::move(whenSized))
    {
    }
    // The name is logged before the answer is given, so refusals show in the log as well. The
    // header and sector are ignored: which validators get asked depends on the list alone.
    bool isFile(FileHeader, uint64_t) override
    {
        log_.push_back(name_);
        return accepts_;
    }
    // whenSized_ runs before the length is returned, just as a real sizing walk leaves flags and a
    // preview report in the context by the time the list receives the length.
    uint64_t fileSizeCalculation(FileHeader, uint64_t) override
    {
        log_.push_back(name_ + " sized");
        if (whenSized_)
            whenSized_();
        return length_;
    }
    uint32_t firstByteOfHeader() const override { return firstByte_; }
    // Logged as a separate step, so a test can tell a candidate that was only sized from one that
    // was really taken.
    std::string parentKey() override
    {
        log_.push_back(name_ + " key");
        return name_;
    }

private:
    std::string name_;
    uint32_t firstByte_;
    // One vector serves all the scripted validators of a test, which makes the log a single
    // sequence across them.
    std::vector<std::string>& log_;
    bool accepts_;
    uint64_t length_;
    std::function<void()> whenSized_;
};

// Builds the 25-byte header a list is tested with: the given bytes first, zeros after them. The
// copy does not check the length, so pass at most 25 bytes.
std::array<uint8_t, 25> headerOf(std::initializer_list<uint8_t> first)
{
    std::array<uint8_t, 25> h{};
    std::copy(first.begin(), first.end(), h.begin());
    return h;
}

// GoogleTest makes a new fixture for each test, so neither flags nor log entries pass from one
// test to another. Within a test, several lists may share the context, which some tests rely on.
class CheckerListTest : public ::testing::Test {
protected:
    // The name given here is only a label for the log and the parent key. The place in the order
    // comes from the class name passed to add.
    std::unique_ptr<FileCheck> scripted(const std::string& name, uint32_t firstByte, bool accepts = false,
        uint64_t length = 0, std::function<void()> whenSized = {})
    {
        return std::make_unique<Scripted>(name, firstByte, log, accepts, length, std::move(whenSized));
    }

    ScanContext context{512};
    std::vector<std::string> log;
};

// The header byte 0xFF is as high as a byte can be, so no validator's first byte lies above it and
// the walk reaches the end. jpg is added first but asked last. The refused class leaves the size
// at 3 and never shows in the log.
TEST_F(CheckerListTest, AsksInTheRegistrysOrderWhateverTheOrderOfAdding)
{
    CheckerList list(context);
    EXPECT_TRUE(list.add("JpgFileCheck", scripted("jpg", 0xFF)));
    EXPECT_TRUE(list.add("BmpFileCheck", scripted("bmp", 0x42)));
    EXPECT_TRUE(list.add("GifFileCheck", scripted("gif", 0x47)));
    EXPECT_FALSE(list.add("TgaFileCheck", scripted("tga", 0)));
    EXPECT_EQ(list.size(), 3u);
    auto outcome = list.test(headerOf({0xFF}), 7);
    EXPECT_EQ(outcome.accepted, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"bmp", "gif", "jpg"}));
}

// 0x45 lies between bmp's 0x42 and gif's 0x47. The validator that passes the header byte is itself
// still asked, and only then does the walk stop: gif is in the log, jpg is not.
TEST_F(CheckerListTest, StopsAfterTheFirstValidatorAboveTheFirstByte)
{
    CheckerList list(context);
    list.add("BmpFileCheck", scripted("bmp", 0x42));
    list.add("GifFileCheck", scripted("gif", 0x47));
    list.add("JpgFileCheck", scripted("jpg", 0xFF));
    list.test(headerOf({0x45}), 7);
    EXPECT_EQ(log, (std::vector<std::string>{"bmp", "gif"}));
}

// The header starts with 0, so jpg at 0xFF already ends the ordinary walk. mov is reached only by
// the extra step, which needs both a listed ISO media validator and a fitting letter: 'm' leads
// on, 'a' does not.
TEST_F(CheckerListTest, GoesOnToTheIsoMediaValidatorsForABoxTypeLetter)
{
    struct Row {
        bool isoListed;
        uint8_t fifth;
        std::vector<std::string> asked;
    };
    for (const Row& r : {Row{true, 'm', {"jpg", "mov"}}, Row{true, 'a', {"jpg"}}, Row{false, 'm', {"jpg"}}}) {
        SCOPED_TRACE(r.fifth);
        // The rows share the fixture's log, so what the row before wrote must go first.
        log.clear();
        CheckerList list(context);
        list.add("JpgFileCheck", scripted("jpg", 0xFF));
        if (r.isoListed)
            list.add("MovFileCheck", scripted("mov", 0));
        // The first four bytes are a box size of 0x20 in big-endian order; the fifth is the first
        // letter of the box type.
        list.test(headerOf({0, 0, 0, 0x20, r.fifth}), 7);
        EXPECT_EQ(log, r.asked);
    }
}

// Both validators would accept, so the length 3000 and the key "gif" show which one was taken. The
// log fixes the order too: asked, sized, then the key.
TEST_F(CheckerListTest, TheFirstYesSizesAndNoLaterValidatorIsAsked)
{
    CheckerList list(context);
    list.add("GifFileCheck", scripted("gif", 0x47, true, 3000));
    list.add("JpgFileCheck", scripted("jpg", 0xFF, true, 9000));
    auto outcome = list.test(headerOf({0xFF}), 7);
    ASSERT_NE(outcome.accepted, nullptr);
    EXPECT_EQ(outcome.length, 3000u);
    EXPECT_EQ(outcome.parentKey, "gif");
    EXPECT_EQ(log, (std::vector<std::string>{"gif", "gif sized", "gif key"}));

    log.clear();
    CheckerList rejecting(context);
    // A yes followed by length 0 ends the test of the candidate. The key is not fetched, and jpg
    // is not asked although it would accept with 9000.
    rejecting.add("GifFileCheck", scripted("gif", 0x47, true, 0));
    rejecting.add("JpgFileCheck", scripted("jpg", 0xFF, true, 9000));
    outcome = rejecting.test(headerOf({0xFF}), 7);
    EXPECT_EQ(outcome.accepted, nullptr) << "a length of 0 sends the sector on to the catalogue";
    EXPECT_EQ(log, (std::vector<std::string>{"gif", "gif sized"}));
}

TEST_F(CheckerListTest, ClearsTheHandOverAfterEveryCandidate)
{
    // Set before the list runs and checked at the end: the clearing must be selective, not a reset
    // of the whole context.
    context.bSonyArwA700File = true;
    CheckerList list(context);
    // The callback runs during sizing, after the yes, and fills the fields a real validator could
    // leave behind. If the list cleared only before asking, these values would remain for the next
    // candidate.
    list.add("TiffFileCheck", scripted("tiff", 0x49, true, 5000, [this] {
        // The mask is 0xFFFF, the sixteen lowest family flags; the check below reads back the same
        // mask and expects 0.
        TiffFamily::set(context, (1u << 16) - 1, true);
        context.bLittleEndianFile = context.bBigEndianFile = true;
        context.bRawJpgFileFound = true;
        context.u64RawJpgFileSectorNumber = 8;
        context.uExtraBytesOfJpgFileOffset = 3;
        context.u64RawJpgFileSize = 500;
        context.bSkipFileSize = true;
    }));
    auto outcome = list.test(headerOf({'I', 'I'}), 7);
    // The skip request has to be copied into the outcome before the context is cleared: here it is
    // true while the context's own flag is already false again.
    EXPECT_TRUE(outcome.skip);
    EXPECT_FALSE(outcome.preview) << "500 bytes are too few";
    EXPECT_EQ(TiffFamily::which(context, (1u << 16) - 1), 0u);
    EXPECT_FALSE(context.bLittleEndianFile || context.bBigEndianFile || context.bRawJpgFileFound
        || context.bSkipFileSize);
    EXPECT_EQ(context.u64RawJpgFileSectorNumber, 0u);
    EXPECT_EQ(context.uExtraBytesOfJpgFileOffset, 0u);
    EXPECT_EQ(context.u64RawJpgFileSize, 0u);
    EXPECT_TRUE(context.bSonyArwA700File) << "the Sony model flags are ARW's own";
    EXPECT_TRUE(context.bTiffSelected) << "the selection stays for the run";
}

// Each row reports one preview of a file whose bytes run from 0 to 99,999. "inside" starts at 20 ×
// 512 + 17 = 10,257 and ends at 40,257, so it is handed on. "past_the_end" starts at 200 × 512 =
// 102,400. "one_byte_past" ends at 100,001. The smallest size handed on is 1025.
TEST_F(CheckerListTest, HandsOnAPreviewThatLiesInsideItsFile)
{
    struct Row {
        const char* name;
        uint64_t sector;
        uint32_t extra;
        uint64_t size;
        bool handed;
    };
    // The file starts at sector 100 and is 100,000 bytes long.
    for (const Row& r : {Row{"inside", 120, 17, 30000, true}, Row{"to_the_last_byte", 100, 0, 100000, true},
             Row{"1025_bytes", 100, 0, 1025, true}, Row{"1024_bytes", 100, 0, 1024, false},
             Row{"past_the_end", 300, 0, 1025, false}, Row{"one_byte_past", 100, 1, 100000, false},
             Row{"before_the_file", 99, 0, 2000, false}, Row{"four_gigabytes", 100, 0, 0xFFFFFFFF, false}}) {
        SCOPED_TRACE(r.name);
        CheckerList list(context);
        list.add("JpgFileCheck", scripted("raw", 0xFF, true, 100000, [&] {
            context.bRawJpgFileFound = true;
            context.u64RawJpgFileSectorNumber = r.sector;
            context.uExtraBytesOfJpgFileOffset = r.extra;
            context.u64RawJpgFileSize = r.size;
        }));
        auto outcome = list.test(headerOf({0xFF}), 100);
        // This has to be an ASSERT: the lines below read the preview, which is only allowed when
        // there is one.
        ASSERT_EQ(outcome.preview.has_value(), r.handed);
        if (r.handed) {
            EXPECT_EQ(outcome.preview->sector, r.sector);
            EXPECT_EQ(outcome.preview->extraBytes, r.extra);
            EXPECT_EQ(outcome.preview->size, r.size);
        }
    }
}

// The two lists share the fixture's context, which is the only way the first candidate's report
// could reach the second.
TEST_F(CheckerListTest, APreviewOfARejectedCandidateDoesNotReachTheNextFile)
{
    CheckerList list(context);
    int candidate = 0;
    list.add("JpgFileCheck", scripted("raw", 0xFF, true, 0, [&] {
        if (candidate == 0) {
            // Sized 0: its report is not taken.
            context.u64RawJpgFileSectorNumber = 10;
            context.u64RawJpgFileSize = 5000;
            context.bRawJpgFileFound = true;
        } else {
            // Raises the flag only, as a walk that found the size's tag but no preview does.
            context.bRawJpgFileFound = true;
        }
    }));
    list.test(headerOf({0xFF}), 10);
    candidate = 1;
    CheckerList accepting(context);
    // Only the flag is raised here. Had sector 10 and size 5000 stayed from the first candidate,
    // they would describe a preview inside this file of 100,000 bytes at sector 10, and it would
    // be handed on wrongly.
    accepting.add("JpgFileCheck", scripted("raw", 0xFF, true, 100000, [&] { context.bRawJpgFileFound = true; }));
    EXPECT_FALSE(accepting.test(headerOf({0xFF}), 10).preview);
}

// This constructor makes the validators itself from class names. Of the five names four are built,
// and CrwFileCheck and TiffFileCheck show that RAW and TIFF classes can be chosen together.
TEST_F(CheckerListTest, MakesTheSelectedBuiltClassesAndMarksTheFamilyMembers)
{
    context.bArwSelected = context.bNikonSelected = true; // left from an earlier run
    const std::string_view names[] = {"JpgFileCheck", "TiffFileCheck", "CrwFileCheck", "TgaFileCheck", "GifFileCheck"};
    CheckerList list("/dev/vyn-none", context, names);
    EXPECT_EQ(list.size(), 4u) << "TgaFileCheck is no class";
    EXPECT_TRUE(context.bTiffSelected);
    // No name for these two is in the list, so the constructor must also lower selection flags,
    // not just raise them; otherwise a member not selected in this run would still count as
    // selected.
    EXPECT_FALSE(context.bArwSelected || context.bNikonSelected);
}

// A stand-in member: the real header test and a fixed length, so that the selection cases
// need no file each member can size.
class Member : public FileCheck {
public:
    Member(CameraProfile profile, ScanContext& context) : analysis_(std::move(profile), reader_, kPath, context) {}
    bool isFile(FileHeader header, uint64_t sector) override { return analysis_.isFile(header, sector); }
    // Any length but 0 will do: 0 would turn the member's yes into a rejection.
    uint64_t fileSizeCalculation(FileHeader, uint64_t) override { return 5000; }
    uint32_t firstByteOfHeader() const override { return 0x49; }
    // The key is the class name, so the test can read from the outcome which member took the
    // candidate.
    std::string parentKey() override { return std::string(TiffFamily::className(analysis_.profile().member)); }

private:
    // Members are initialised in the order of declaration, and the analysis is constructed with
    // the reader, so the reader must stay above it.
    ReadVolume reader_;
    CameraAnalysis analysis_;
};

struct SelectionCase {
    const char* name;
    // A function rather than the bytes, so that a file is built only when its test runs.
    std::vector<uint8_t> (*file)();
    std::vector<std::string_view> selected;
    // The class that takes the candidate; empty: none.
    std::string_view takenBy;
};

// GoogleTest finds this overload by its name and argument type and prints the case's name in place
// of the raw bytes of the struct.
void PrintTo(const SelectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class FamilySelectionTest : public ValidatorTest, public ::testing::WithParamInterface<SelectionCase> {
protected:
    // The list of the selection: the real TiffFileCheck, stand-ins for the other members.
    std::unique_ptr<CheckerList> listOf(const std::vector<std::string_view>& classes, ScanContext& context)
    {
        auto list = std::make_unique<CheckerList>(context);
        for (auto name : classes) {
            // Handled before the table below, which has no profile for TIFF.
            if (name == "TiffFileCheck") {
                list->add(name, std::make_unique<TiffFileCheck>(kPath, context));
                continue;
            }
            // Indexed by the member's enum value, so the order here must match TiffFamilyMember:
            // arw is 0, dng is 6. A new member needs its entry at the same position.
            CameraProfile (*profiles[])() = {CameraProfile::arw, CameraProfile::sr2, CameraProfile::kdc,
                CameraProfile::k25, CameraProfile::dcr, CameraProfile::pef, CameraProfile::dng};
            // The result is dereferenced unchecked, so a selection may name only classes the
            // family knows.
            auto member = TiffFamily::memberOf(name);
            list->add(name, std::make_unique<Member>(profiles[int(*member)](), context));
        }
        return list;
    }

    InMemoryDevice device;
};

TEST_P(FamilySelectionTest, TheCandidateGoesToTheSameClassAtBothSectorSizes)
{
    const SelectionCase& c = GetParam();
    auto file = c.file();
    // The file starts at byte 65,536, a multiple of both sector sizes: sector 128 at 512 bytes,
    // sector 16 at 4096.
    std::vector<uint8_t> bytes(16 * 4096);
    bytes.insert(bytes.end(), file.begin(), file.end());
    device.add(kPath, bytes);
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        // A new context for each size, so that no flag, selection or shared analysis carries over
        // from the run before.
        ScanContext context(bytesPerSector);
        auto list = listOf(c.selected, context);
        std::array<uint8_t, 25> header{};
        std::copy_n(file.begin(), header.size(), header.begin());
        auto outcome = list->test(header, 16 * 4096 / bytesPerSector);
        EXPECT_EQ(outcome.accepted ? outcome.parentKey : "", c.takenBy == "TiffFileCheck" ? "tiff" : c.takenBy);
        EXPECT_EQ(TiffFamily::which(context, (1u << 16) - 1), 0u) << "cleared after the candidate";
    }
}

std::vector<uint8_t> sonyR1()
{
    return CameraTiffFiles::camera(CameraTiffFiles::Camera("SONY", "DSC-R1").withSubIFDs());
}
// One character longer than the model above: a comparison of the beginning still matches, one of
// the whole text does not.
std::vector<uint8_t> sonyR1Longer()
{
    return CameraTiffFiles::camera(CameraTiffFiles::Camera("SONY", "DSC-R1X").withSubIFDs());
}
std::vector<uint8_t> nikonWithoutSubIfds()
{
    return CameraTiffFiles::camera(CameraTiffFiles::Camera("NIKON CORPORATION", "NIKON D70"));
}
std::vector<uint8_t> kodakDcs()
{
    return CameraTiffFiles::camera(CameraTiffFiles::Camera("Eastman Kodak Company", "DCS Pro SLR/n").withSubIFDs());
}
// The first 8 characters of this Make are "Kodak DC" and the first 11 are "Kodak DC120", so the
// model number is visible only to a profile that reads 11.
std::vector<uint8_t> kodakDc120InTheMake()
{
    return CameraTiffFiles::camera(CameraTiffFiles::Camera("Kodak DC120 camera", "ZOOM").withSubIFDs());
}
// Tag 50706 is DNGVersion. With a Canon Make as well, the result depends on which of the two an
// analysis meets as its stop.
std::vector<uint8_t> canonDng()
{
    return CameraTiffFiles::camera(
        CameraTiffFiles::Camera("Canon", "Canon EOS 350D DIGITAL").withSubIFDs().withTag(50706));
}
// The same Make and Model as pentaxRaw, which differs in byte order and chain length: this one
// goes to TIFF, that one to PEF.
std::vector<uint8_t> pentaxTiff()
{
    return CameraTiffFiles::camera(CameraTiffFiles::Camera("PENTAX", "PENTAX K10D").chainOf(2));
}
std::vector<uint8_t> pentaxRaw()
{
    return CameraTiffFiles::camera(CameraTiffFiles::Camera("PENTAX", "PENTAX K10D").bigEndian().chainOf(3));
}
std::vector<uint8_t> pentaxDng()
{
    return CameraTiffFiles::camera(CameraTiffFiles::Camera("PENTAX", "PENTAX K10D").withTag(50706));
}
// Tag 50721 is the DNG colour matrix. It is added to the pentaxRaw file without DNGVersion, so
// both PEF and DNG accept the file when asked alone.
std::vector<uint8_t> pentaxRawWithColorMatrix()
{
    return CameraTiffFiles::camera(
        CameraTiffFiles::Camera("PENTAX", "PENTAX K10D").bigEndian().chainOf(3).withTag(50721));
}
// Built entry by entry to have exactly three: Make (271), Model (272) and SubIFDs (330). A fourth
// entry would meet ARW's minimum and defeat the cases that use it.
std::vector<uint8_t> sonyR1WithThreeEntries()
{
    TiffBuilder b;
    int d = b.directory();
    b.text(d, 271, "SONY");
    b.text(d, 272, "DSC-R1");
    b.numbers(d, 330, TiffBuilder::kLong, {8});
    return b.build();
}

constexpr std::string_view kArw = "ArwFileCheck", kSr2 = "Sr2FileCheck", kKdc = "KdcFileCheck", kK25 = "K25FileCheck",
                           kDcr = "DcrFileCheck", kPef = "PefFileCheck", kDng = "DngFileCheck",
                           kTiff = "TiffFileCheck";

// The same file recurs under different selections, because the first selected member's analysis
// can decide for those after it: adding or removing one class may change who takes the file. The
// case names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Selections, FamilySelectionTest,
    ::testing::Values(SelectionCase{"dsc_r1_arw_sr2_tiff", sonyR1, {kArw, kSr2, kTiff}, kSr2},
        SelectionCase{"dsc_r1_sr2", sonyR1, {kSr2}, kSr2},
        SelectionCase{"dsc_r1_arw_tiff", sonyR1, {kArw, kTiff}, ""},
        SelectionCase{"dsc_r1_tiff", sonyR1, {kTiff}, ""},
        // ARW's whole-text Model row decides for SR2 when ARW is selected.
        SelectionCase{"dsc_r1_longer_sr2", sonyR1Longer, {kSr2}, kSr2},
        SelectionCase{"dsc_r1_longer_arw_sr2", sonyR1Longer, {kArw, kSr2}, ""},
        // ARW wants four IFD0 entries; SR2 reuses its refusal.
        SelectionCase{"three_entries_sr2", sonyR1WithThreeEntries, {kSr2}, kSr2},
        SelectionCase{"three_entries_arw_sr2", sonyR1WithThreeEntries, {kArw, kSr2}, ""},
        SelectionCase{"camera_tiff_tiff", nikonWithoutSubIfds, {kTiff}, kTiff},
        SelectionCase{"camera_tiff_arw_tiff", nikonWithoutSubIfds, {kArw, kTiff}, kTiff},
        SelectionCase{"camera_tiff_kdc_tiff", nikonWithoutSubIfds, {kKdc, kTiff}, kTiff},
        SelectionCase{"camera_tiff_all_six", nikonWithoutSubIfds, {kArw, kSr2, kKdc, kK25, kDcr, kTiff}, kTiff},
        SelectionCase{"pentax_tiff_arw_tiff", pentaxTiff, {kArw, kTiff}, kTiff},
        SelectionCase{"pentax_tiff_tiff", pentaxTiff, {kTiff}, kTiff},
        SelectionCase{"dcs_dcr", kodakDcs, {kDcr}, kDcr},
        SelectionCase{"dcs_arw_dcr", kodakDcs, {kArw, kDcr}, kDcr},
        SelectionCase{"dcs_kdc_dcr", kodakDcs, {kKdc, kDcr}, kDcr},
        SelectionCase{"dcs_all_six", kodakDcs, {kArw, kSr2, kKdc, kK25, kDcr, kTiff}, kDcr},
        // Only KDC reads 11 characters of the Make; ARW's 8 decide for KDC when selected.
        SelectionCase{"dc120_make_kdc", kodakDc120InTheMake, {kKdc}, kKdc},
        SelectionCase{"dc120_make_arw_kdc", kodakDc120InTheMake, {kArw, kKdc}, ""},
        // The Kodak and Sony forms end at a Canon Make before the DNG stop: a Canon DNG is
        // then left a camera TIFF for TIFF, which it is not by TIFF's or ARW's analysis.
        SelectionCase{"canon_dng_tiff", canonDng, {kTiff}, ""},
        SelectionCase{"canon_dng_arw_tiff", canonDng, {kArw, kTiff}, ""},
        SelectionCase{"canon_dng_kdc_tiff", canonDng, {kKdc, kTiff}, kTiff},
        SelectionCase{"canon_dng_sr2_tiff", canonDng, {kSr2, kTiff}, kTiff},
        // DNG follows none of the Kodak members: its own analysis reaches the DNG tag.
        SelectionCase{"canon_dng_kdc_dng_tiff", canonDng, {kKdc, kDng, kTiff}, kDng},
        SelectionCase{"canon_dng_arw_dng_tiff", canonDng, {kArw, kDng, kTiff}, kDng},
        SelectionCase{"pentax_raw_pef", pentaxRaw, {kPef}, kPef},
        SelectionCase{"pentax_raw_arw_pef", pentaxRaw, {kArw, kPef}, kPef},
        SelectionCase{"pentax_raw_pef_dng_tiff", pentaxRaw, {kPef, kDng, kTiff}, kPef},
        // PEF leaves the DNG flag for DNG, which answers from it.
        SelectionCase{"pentax_dng_pef", pentaxDng, {kPef}, ""},
        SelectionCase{"pentax_dng_pef_dng", pentaxDng, {kPef, kDng}, kDng},
        SelectionCase{"pentax_dng_dng", pentaxDng, {kDng}, kDng},
        // A PENTAX RAW with a DNG colour matrix is both; PEF is asked first.
        SelectionCase{"pentax_raw_colour_matrix_pef_dng", pentaxRawWithColorMatrix, {kPef, kDng}, kPef},
        SelectionCase{"pentax_raw_colour_matrix_dng", pentaxRawWithColorMatrix, {kDng}, kDng}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the device reads of ARW alone with those of ARW and SR2 together. Equal counts mean
// that SR2 reached its yes from the analysis ARW had already made.
TEST_F(ValidatorTest, ALaterMemberReusesTheAnalysisWithoutReadingTheDevice)
{
    InMemoryDevice device;
    auto file = sonyR1();
    std::vector<uint8_t> bytes(8 * 512);
    bytes.insert(bytes.end(), file.begin(), file.end());
    device.add(kPath, bytes);
    std::array<uint8_t, 25> header{};
    std::copy_n(file.begin(), header.size(), header.begin());

    auto readsOf = [&](bool withSr2) {
        ScanContext context(512);
        CheckerList list(context);
        list.add("ArwFileCheck", std::make_unique<Member>(CameraProfile::arw(), context));
        if (withSr2)
            list.add("Sr2FileCheck", std::make_unique<Member>(CameraProfile::sr2(), context));
        int before = device.reads();
        auto outcome = list.test(header, 8);
        // ARW refuses the DSC-R1 file, so there is a taker only with SR2. Without this check,
        // equal counts could also come from SR2 not being asked at all.
        EXPECT_EQ(outcome.accepted != nullptr, withSr2);
        return device.reads() - before;
    };
    EXPECT_EQ(readsOf(true), readsOf(false));
}

} // namespace
