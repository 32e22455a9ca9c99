// The camera RAW validators over files laid out as their formats are published: the length
// each gives and the JPEG preview it reports, at both sector sizes.
#include "ByteBuilder.h"
#include "ExternalTool.h"
#include "RawCameraFiles.h"
#include "TiffBuilder.h"
#include "TiffPatch.h"
#include "ValidatorTest.h"

#include <fstream>
#include <functional>
#include <iterator>

namespace {

using B = TiffBuilder;
using File = RawCameraFiles::File;
using R = RawCameraFiles;

enum class Report {
    // Flag, sector, offset in the sector and size name the file's preview.
    Preview,
    // Only the size is written; the flag stays down.
    SizeOnly,
    None,
};

struct LengthCase {
    const char* name;
    const char* className;
    std::function<File()> file;
    // nullopt: the header test says no.
    std::function<std::optional<uint64_t>(const File&)> length;
    Report report;
    // The size the report names when it is not the preview's own.
    std::optional<uint64_t> reportedSize = std::nullopt;
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.name;
}

std::function<std::optional<uint64_t>(const File&)> sizePlus(uint64_t n)
{
    return [n](const File& f) { return f.bytes.size() + n; };
}

std::function<std::optional<uint64_t>(const File&)> exactly(std::optional<uint64_t> n)
{
    return [n](const File&) { return n; };
}

File built(const B& b, int previewBlock = -1, uint64_t previewSize = 0)
{
    return {b.build(), previewBlock < 0 ? 0 : b.offsetOfBlockAt(previewBlock), previewSize};
}

// An A700 whose 514 says previewLength, with the preview stored before the raw data or 100
// bytes after it.
File arwPreview(bool afterRaw, uint32_t previewLength)
{
    B b;
    int ifd0 = b.directory();
    int sub = b.directory();
    int pv = afterRaw ? -1 : b.block(RawCameraFiles::preview(2886));
    R::imageSize(b, ifd0, 1);
    R::cameraNames(b, ifd0, "SONY", "DSLR-A700");
    b.subDirectories(ifd0, {sub});
    R::imageSize(b, sub, 0);
    b.strips(sub, {6000});
    if (afterRaw) {
        b.block(std::vector<uint8_t>(100, 0));
        pv = b.block(RawCameraFiles::preview(2886));
    }
    R::jpegEntries(b, ifd0, pv, previewLength);
    return built(b, pv, 3000);
}

// An A100 whose IFD0 lies at 4096 and whose private data gives an end before it: the
// SubIFD's offset is taken, not read.
File arwA100EndBeforeIfd0()
{
    B b;
    b.firstDirectoryAt(4096);
    int ifd0 = b.directory();
    int pv = b.block(RawCameraFiles::preview(2886));
    int privateData = b.block(std::vector<uint8_t>(152, 0));
    R::imageSize(b, ifd0, 1);
    R::cameraNames(b, ifd0, "SONY", "DSLR-A100");
    b.numbers(ifd0, 330, B::kLong, {200});
    R::jpegEntries(b, ifd0, pv, 3000);
    b.raw(ifd0, 50740, B::kByte, 152, B::offsetOfBlock(privateData));
    return built(b, pv, 3000);
}

File sr2WithPreview(size_t previewBytes)
{
    B b;
    int ifd0 = b.directory();
    int sub = b.directory();
    int pv = b.block(RawCameraFiles::preview(previewBytes - 114));
    R::imageSize(b, ifd0, 1);
    R::cameraNames(b, ifd0, "SONY", "DSC-R1");
    b.subDirectories(ifd0, {sub});
    R::imageSize(b, sub, 0);
    b.strips(sub, {6000});
    R::jpegEntries(b, sub, pv, uint32_t(previewBytes));
    return built(b, pv, previewBytes);
}

// An SR2 whose IFD0 of four entries lies at 2048 and whose strip ends right there.
File sr2StripEndingAtIfd0()
{
    B b;
    b.firstDirectoryAt(2048);
    int ifd0 = b.directory();
    int sub = b.directory();
    b.numbers(ifd0, 254, B::kLong, {1});
    R::cameraNames(b, ifd0, "SONY", "DSC-R1");
    b.subDirectories(ifd0, {sub});
    b.numbers(sub, 254, B::kLong, {0});
    b.numbers(sub, 273, B::kLong, {100});
    b.numbers(sub, 279, B::kLong, {2048 - 100});
    return built(b);
}

// A Kodak file whose SubIFD holds the raw data in strips of 200 bytes.
File kodakStrips(const char* model, int strips)
{
    B b;
    int ifd0 = b.directory();
    int sub = b.directory();
    R::imageSize(b, ifd0, 1);
    R::cameraNames(b, ifd0, "Eastman Kodak Company", model);
    b.subDirectories(ifd0, {sub});
    R::imageSize(b, sub, 0);
    b.strips(sub, std::vector<uint32_t>(size_t(strips), 200));
    return built(b);
}

// A DCR whose IFD0 names subDirectories SubIFDs; those past the third hold nothing.
File dcrSubDirectories(int count)
{
    B b;
    int ifd0 = b.directory();
    R::imageSize(b, ifd0, 1);
    R::cameraNames(b, ifd0, "Eastman Kodak Company", "DCS Pro 14N");
    std::vector<int> subs;
    for (int k = 0; k < count; ++k) {
        subs.push_back(b.directory());
        R::imageSize(b, subs.back(), 0);
    }
    // The second SubIFD's strip is stored last: the furthest end, though not the last seen.
    b.strips(subs[0], {1000});
    if (count > 2)
        b.strips(subs[2], {2000});
    if (count > 1)
        b.strips(subs[1], {3000});
    b.subDirectories(ifd0, subs);
    return built(b);
}

File dcrTwoPrivateTags()
{
    B b;
    int ifd0 = b.directory();
    int sub = b.directory();
    R::imageSize(b, ifd0, 1);
    R::cameraNames(b, ifd0, "Eastman Kodak Company", "DCS Pro 14N");
    b.subDirectories(ifd0, {sub});
    R::imageSize(b, sub, 0);
    b.strips(sub, {6000});
    b.raw(sub, 65001, B::kLong, 50000, B::number(0));
    b.raw(sub, 65001, B::kLong, 50000, B::number(0));
    return built(b);
}

// The PEF with IFD2's next offset pointing back at IFD0.
File pefLoopingChain()
{
    File f = RawCameraFiles::pef();
    TiffPatch p(f.bytes);
    uint32_t ifd0 = p.firstDirectory();
    p.setU32(p.nextField(p.next(p.next(ifd0))), ifd0);
    return f;
}

// A DNG of IFD0 alone: four entries whose values (inline ones too) lie past it.
File dngWithoutSubDirectories()
{
    B b;
    int ifd0 = b.directory();
    b.text(ifd0, 271, "Vyn");
    b.strips(ifd0, {1000});
    b.numbers(ifd0, 50706, B::kByte, {1, 4, 0, 0});
    return built(b);
}

// A DNG whose IFD0 holds an XMP packet of xmpBytes and no SubIFDs.
File dngWithXmp(uint32_t xmpBytes)
{
    B b;
    int ifd0 = b.directory();
    b.text(ifd0, 271, "Vyn");
    b.bytes(ifd0, 700, B::kUndefined, std::vector<uint8_t>(xmpBytes, '<'));
    b.numbers(ifd0, 50706, B::kByte, {1, 4, 0, 0});
    return built(b);
}

// A DNG whose SubIFDs entry names these SubIFDs: raw, preview, then empty ones.
File dngSubDirectories(int count, bool previewArray = false)
{
    B b;
    int ifd0 = b.directory();
    std::vector<int> subs;
    for (int k = 0; k < count; ++k)
        subs.push_back(b.directory());
    R::imageSize(b, ifd0, 1);
    R::cameraNames(b, ifd0, "Vyn", "Vyn DNG");
    b.subDirectories(ifd0, subs);
    b.numbers(ifd0, 50706, B::kByte, {1, 4, 0, 0});
    int pv = -1;
    uint64_t previewSize = 0;
    if (count > 1 && previewArray) {
        R::imageSize(b, subs[1], 1);
        b.strips(subs[1], {500, 1024});
    }
    R::imageSize(b, subs[0], 0);
    b.strips(subs[0], {6000});
    if (count > 1 && !previewArray) {
        auto jpeg = RawCameraFiles::preview(2886);
        pv = b.block(jpeg);
        previewSize = jpeg.size();
        R::imageSize(b, subs[1], 1);
        b.words(subs[1], 273, B::kLong, {B::offsetOfBlock(pv)});
        b.numbers(subs[1], 279, B::kLong, {uint32_t(jpeg.size())});
    }
    for (int k = 2; k < count; ++k)
        R::imageSize(b, subs[size_t(k)], 1);
    return built(b, pv, previewSize);
}

// A little-endian CRW whose preview entry says size.
File crwPreviewSize(uint32_t size)
{
    File f = RawCameraFiles::crw(true, 0x110000);
    TiffPatch(f.bytes, true).setU32(R::crwSecondEntry(f.bytes, true) + 2, size);
    return f;
}

File crwSecondEntryTag(uint16_t tag)
{
    File f = RawCameraFiles::crw(true, 0x110000);
    size_t at = R::crwSecondEntry(f.bytes, true);
    f.bytes[at] = uint8_t(tag);
    f.bytes[at + 1] = uint8_t(tag >> 8);
    return f;
}

File crwPreviewWithoutStartOfImage()
{
    File f = RawCameraFiles::crw(true, 0x110000);
    f.bytes[26] = 0;
    return f;
}

File rafField(size_t at, uint32_t value)
{
    File f = RawCameraFiles::raf();
    TiffPatch(f.bytes, false).setU32(at, value);
    return f;
}

// An MRW whose PRD block comes after five padding blocks.
File mrwPrdSixth()
{
    File good = RawCameraFiles::mrw(40, 60, 'Y');
    std::vector<uint8_t> f(good.bytes.begin(), good.bytes.begin() + 8);
    for (int k = 0; k < 5; ++k)
        f.insert(f.end(), {0, 'P', 'A', 'D', 0, 0, 0, 4, 0, 0, 0, 0});
    f.insert(f.end(), good.bytes.begin() + 8, good.bytes.end());
    TiffPatch(f, false).setU32(4, TiffPatch(good.bytes, false).u32(4) + 5 * 12);
    return {f};
}

// The MRW header of a 3000 × 2000 image whose data starts at 0x200 + 8; no image data.
File mrwHeaderOnly()
{
    File f = RawCameraFiles::mrw(2000, 3000, 'Y');
    f.bytes.resize(0x200 + 8);
    TiffPatch(f.bytes, false).setU32(4, 0x200);
    return f;
}

class CameraRawLengthTest : public ValidatorTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(CameraRawLengthTest, SizesTheFileAndReportsItsPreview)
{
    const LengthCase& c = GetParam();
    File f = c.file();
    auto expected = c.length(f);
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        DiskImage image(0);
        image.put(kFileOffset, f.bytes);
        ScanContext context(bytesPerSector);
        auto check = make(c.className, image, context);
        ASSERT_TRUE(check);
        auto length = ask(*check, image, kFileOffset, bytesPerSector);
        EXPECT_EQ(length, expected) << f.bytes.size() << "-byte file";
        uint64_t sector = kFileOffset / bytesPerSector;
        switch (c.report) {
        case Report::Preview:
            EXPECT_TRUE(context.bRawJpgFileFound);
            EXPECT_EQ(context.u64RawJpgFileSectorNumber, sector + f.previewOffset / bytesPerSector);
            EXPECT_EQ(context.uExtraBytesOfJpgFileOffset, f.previewOffset % bytesPerSector);
            EXPECT_EQ(context.u64RawJpgFileSize, c.reportedSize.value_or(f.previewSize));
            break;
        case Report::SizeOnly:
            EXPECT_FALSE(context.bRawJpgFileFound);
            EXPECT_EQ(context.u64RawJpgFileSize, c.reportedSize.value_or(f.previewSize));
            break;
        case Report::None:
            EXPECT_FALSE(context.bRawJpgFileFound);
            EXPECT_EQ(context.u64RawJpgFileSize, 0u);
            break;
        }
    }
    EXPECT_TRUE(controller.alerts().empty());
}

INSTANTIATE_TEST_SUITE_P(Sony, CameraRawLengthTest,
    ::testing::Values(
        // The raw strip ends the file; nothing is added.
        LengthCase{"arw_a700", "ArwFileCheck", [] { return R::arw(); }, sizePlus(0), Report::Preview},
        LengthCase{"arw_a900_big_endian", "ArwFileCheck", [] { return R::arw("DSLR-A900", false); }, sizePlus(0),
            Report::Preview},
        LengthCase{"arw_a700_model_with_more", "ArwFileCheck", [] { return R::arw("DSLR-A700 II"); }, sizePlus(0),
            Report::Preview},
        LengthCase{"arw_a100", "ArwFileCheck", [] { return R::arwA100(); }, sizePlus(0), Report::Preview},
        // A preview past the raw data is withdrawn, and the entries after 513 are not read.
        LengthCase{"arw_preview_past_the_raw_data", "ArwFileCheck", [] { return arwPreview(true, 3000); },
            [](const File& f) { return f.bytes.size() - 3100; }, Report::None},
        LengthCase{"arw_preview_length_of_8_mib", "ArwFileCheck", [] { return arwPreview(false, 8 << 20); },
            sizePlus(0), Report::Preview, 7340032},
        LengthCase{"arw_a100_end_below_ifd0", "ArwFileCheck", arwA100EndBeforeIfd0, exactly(4096 + 12 * 9),
            Report::SizeOnly},
        LengthCase{"arw_other_sony_model", "ArwFileCheck", [] { return R::arw("DSLR-A500"); }, exactly({}),
            Report::None},
        LengthCase{"sr2", "Sr2FileCheck", [] { return R::sr2(); }, sizePlus(512), Report::Preview},
        LengthCase{"sr2_preview_of_1024", "Sr2FileCheck", [] { return sr2WithPreview(1024); }, sizePlus(512),
            Report::SizeOnly},
        LengthCase{"sr2_preview_of_1026", "Sr2FileCheck", [] { return sr2WithPreview(1026); }, sizePlus(512),
            Report::Preview},
        LengthCase{"sr2_strip_ending_at_ifd0", "Sr2FileCheck", sr2StripEndingAtIfd0,
            exactly(2048 + 12 * 4 + 6 + 512), Report::None}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Kodak, CameraRawLengthTest,
    ::testing::Values(
        LengthCase{"kdc_raw_in_ifd0", "KdcFileCheck", [] { return R::kdc(true); }, sizePlus(512), Report::None},
        LengthCase{"kdc_raw_in_subifd", "KdcFileCheck", [] { return R::kdc(false); }, sizePlus(512), Report::None},
        LengthCase{"k25_raw_in_ifd0", "K25FileCheck", [] { return R::k25(true); }, sizePlus(0), Report::None},
        LengthCase{"k25_raw_in_subifd", "K25FileCheck", [] { return R::k25(false); }, sizePlus(0), Report::None},
        LengthCase{"kdc_subifd_of_25_strips", "KdcFileCheck",
            [] { return kodakStrips("KODAK P880 ZOOM DIGITAL CAMERA", 25); }, sizePlus(512), Report::None},
        LengthCase{"kdc_subifd_of_26_strips", "KdcFileCheck",
            [] { return kodakStrips("KODAK P880 ZOOM DIGITAL CAMERA", 26); }, exactly(0), Report::None},
        LengthCase{"k25_subifd_of_26_strips", "K25FileCheck", [] { return kodakStrips("KODAK DC25", 26); },
            sizePlus(0), Report::None},
        LengthCase{"dcr", "DcrFileCheck", [] { return R::dcr(); }, sizePlus(512), Report::None},
        LengthCase{"dcr_three_subifds_take_the_furthest_end", "DcrFileCheck", [] { return dcrSubDirectories(3); },
            sizePlus(512), Report::None},
        LengthCase{"dcr_ten_subifds", "DcrFileCheck", [] { return dcrSubDirectories(10); }, sizePlus(512),
            Report::None},
        LengthCase{"dcr_eleven_subifds", "DcrFileCheck", [] { return dcrSubDirectories(11); }, exactly(0),
            Report::None},
        // Two tags of 50,000 values add 307,200 bytes, not 400,000.
        LengthCase{"dcr_private_data_capped", "DcrFileCheck", dcrTwoPrivateTags, sizePlus(307200 + 512),
            Report::None}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(PentaxAndDng, CameraRawLengthTest,
    ::testing::Values(
        // The raw strip's end plus the larger preview, stored after it.
        LengthCase{"pef", "PefFileCheck", [] { return R::pef(); }, sizePlus(512), Report::Preview},
        // Two previews: the larger is reported and counted once, though it lies before the raw end.
        LengthCase{"pef_larger_preview_first", "PefFileCheck", [] { return R::pef("PENTAX K10D", true); },
            sizePlus(3000 + 512), Report::Preview},
        LengthCase{"pef_chain_pointing_back", "PefFileCheck", pefLoopingChain, sizePlus(512), Report::Preview},
        LengthCase{"dng", "DngFileCheck", [] { return R::dng("Vyn", "Vyn DNG"); }, sizePlus(512), Report::Preview},
        LengthCase{"dng_canon", "DngFileCheck", [] { return R::dng("Canon", "Canon EOS 350D DIGITAL"); },
            sizePlus(512), Report::Preview},
        // The rule takes the preview to follow the raw data: one stored before is counted
        // past the file's end.
        LengthCase{"dng_preview_first", "DngFileCheck", [] { return R::dng("Vyn", "Vyn DNG", true); },
            sizePlus(3000 + 512), Report::Preview},
        // The *ist D's preview counts only where it lies at or past the raw end.
        LengthCase{"dng_ist_d_preview_first", "DngFileCheck",
            [] { return R::dng("PENTAX Corporation", "PENTAX *ist D", true); }, sizePlus(512), Report::Preview},
        LengthCase{"dng_ist_d_preview_last", "DngFileCheck",
            [] { return R::dng("PENTAX Corporation", "PENTAX *ist D"); }, sizePlus(512), Report::Preview},
        LengthCase{"dng_one_subifd", "DngFileCheck", [] { return dngSubDirectories(1); }, sizePlus(512),
            Report::None},
        LengthCase{"dng_three_subifds_use_two", "DngFileCheck", [] { return dngSubDirectories(3); }, sizePlus(512),
            Report::Preview},
        // The preview's byte counts in an array: its last is the size, not reported at 1024.
        LengthCase{"dng_preview_strip_array_of_1024", "DngFileCheck", [] { return dngSubDirectories(2, true); },
            [](const File& f) { return f.bytes.size() + 1024 + 512; }, Report::SizeOnly, 1024},
        // IFD0 at 8 with four entries (54 bytes) and 4 bytes for each of their values.
        LengthCase{"dng_ifd0_only", "DngFileCheck", dngWithoutSubDirectories, exactly(8 + 54 + 16 + 512),
            Report::None},
        // XMP counts four bytes per byte.
        LengthCase{"dng_xmp", "DngFileCheck", [] { return dngWithXmp(1000); }, exactly(4000 + 512), Report::None}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(CrwRafMrw, CameraRawLengthTest,
    ::testing::Values(
        // The heap's end: no slack.
        LengthCase{"crw_little_endian", "CrwFileCheck", [] { return R::crw(true, 0x110000); }, sizePlus(0),
            Report::Preview},
        LengthCase{"crw_big_endian", "CrwFileCheck", [] { return R::crw(false, 0x210000); }, sizePlus(0),
            Report::Preview},
        LengthCase{"crw_root_of_two", "CrwFileCheck", [] { return R::crw(true, 0x110000, 2); }, sizePlus(0),
            Report::Preview},
        LengthCase{"crw_root_of_four", "CrwFileCheck", [] { return R::crw(true, 0x110000, 4); }, sizePlus(0),
            Report::Preview},
        // Not found: 15 MiB.
        LengthCase{"crw_root_of_one", "CrwFileCheck", [] { return R::crw(true, 0x110000, 1); },
            exactly(0xF00000), Report::None},
        LengthCase{"crw_root_of_five", "CrwFileCheck", [] { return R::crw(true, 0x110000, 5); },
            exactly(0xF00000), Report::None},
        LengthCase{"crw_ending_before_1_mib", "CrwFileCheck", [] { return R::crw(true, 0xF0000); },
            exactly(0xF00000), Report::None},
        LengthCase{"crw_big_endian_ending_before_2_mib", "CrwFileCheck", [] { return R::crw(false, 0x1F0000); },
            exactly(0xF00000), Report::None},
        LengthCase{"crw_second_entry_not_the_jpeg", "CrwFileCheck", [] { return crwSecondEntryTag(0x300A); },
            sizePlus(0), Report::None},
        LengthCase{"crw_jpeg_of_99", "CrwFileCheck", [] { return crwPreviewSize(99); }, sizePlus(0), Report::None},
        LengthCase{"crw_jpeg_of_100", "CrwFileCheck", [] { return crwPreviewSize(100); }, sizePlus(0),
            Report::Preview, 100},
        LengthCase{"crw_jpeg_of_4_mib", "CrwFileCheck", [] { return crwPreviewSize(0x400000); }, sizePlus(0),
            Report::Preview, 0x400000},
        LengthCase{"crw_jpeg_past_4_mib", "CrwFileCheck", [] { return crwPreviewSize(0x400001); }, sizePlus(0),
            Report::None},
        LengthCase{"crw_jpeg_without_ff_d8", "CrwFileCheck", crwPreviewWithoutStartOfImage, sizePlus(0),
            Report::None},
        LengthCase{"raf", "RafFileCheck", [] { return R::raf(); }, sizePlus(512), Report::Preview},
        // The header gives the raw length a second time: the raw data is there twice.
        LengthCase{"raf_raw_twice", "RafFileCheck", [] { return R::raf(true); }, sizePlus(512), Report::Preview},
        LengthCase{"raf_preview_of_1024", "RafFileCheck", [] { return rafField(88, 1024); }, sizePlus(512),
            Report::SizeOnly, 1024},
        LengthCase{"raf_raw_offset_past_200_mib", "RafFileCheck", [] { return rafField(100, 0xC800001); },
            exactly(0), Report::None},
        LengthCase{"mrw_packed", "MrwFileCheck", [] { return R::mrw(40, 60, 'Y'); }, sizePlus(512), Report::None},
        LengthCase{"mrw_unpacked", "MrwFileCheck", [] { return R::mrw(40, 60, 'R'); }, sizePlus(512),
            Report::None},
        LengthCase{"mrw_other_storage", "MrwFileCheck", [] { return R::mrw(40, 60, 'X'); }, exactly(0),
            Report::None},
        LengthCase{"mrw_prd_sixth", "MrwFileCheck", mrwPrdSixth, exactly(0), Report::None},
        LengthCase{"mrw_3000_by_2000_from_the_header", "MrwFileCheck", mrwHeaderOnly,
            exactly(0x200 + 8 + 9000000 + 512), Report::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValidatorTest, ArwWithoutASonyModelFlagIsNotSized)
{
    DiskImage image(0);
    image.put(kFileOffset, RawCameraFiles::arw().bytes);
    ScanContext context(512);
    auto check = make("ArwFileCheck", image, context);
    context.bLittleEndianFile = true;
    EXPECT_EQ(check->fileSizeCalculation(image.header(kFileOffset), kFileOffset / 512), 0u);
    ASSERT_TRUE(check->isFile(image.header(kFileOffset), kFileOffset / 512));
    EXPECT_TRUE(context.bSonyArwA700File);
    context.clearAfterCandidate();
    EXPECT_TRUE(context.bSonyArwA700File) << "the loop's clearing keeps the Sony model flags";
    EXPECT_EQ(check->parentKey(), "arw");
    EXPECT_FALSE(context.bSonyArwA700File || context.bSonyArwA100File);
}

struct StopCase {
    const char* className;
    std::function<File()> file;
    // The length when a stop request comes between the header test and the length.
    std::function<uint64_t(const File&)> length;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.className;
}

class StopRequestLengthTest : public ValidatorTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopRequestLengthTest, GivesTheFormatsLengthOnAStopRequest)
{
    File f = GetParam().file();
    DiskImage image(0);
    image.put(kFileOffset, f.bytes);
    ScanContext context(512);
    auto check = make(GetParam().className, image, context);
    ASSERT_TRUE(check->isFile(image.header(kFileOffset), kFileOffset / 512));
    bCancelScanning = true;
    EXPECT_EQ(check->fileSizeCalculation(image.header(kFileOffset), kFileOffset / 512), GetParam().length(f));
}

uint64_t none(const File&)
{
    return 0;
}

uint64_t whole(const File& f)
{
    return f.bytes.size() + 512;
}

uint64_t sizeOnly(const File& f)
{
    return f.bytes.size();
}

INSTANTIATE_TEST_SUITE_P(Classes, StopRequestLengthTest,
    ::testing::Values(
        // ARW gives the end found so far: none before the first entry.
        StopCase{"ArwFileCheck", [] { return R::arw(); }, none},
        StopCase{"Sr2FileCheck", [] { return R::sr2(); }, none},
        // The Kodak walks and RAF do not look at the request.
        StopCase{"KdcFileCheck", [] { return R::kdc(false); }, whole},
        StopCase{"K25FileCheck", [] { return R::k25(false); },
            [](const File& f) -> uint64_t { return f.bytes.size(); }},
        StopCase{"DcrFileCheck", [] { return R::dcr(); }, whole},
        StopCase{"PefFileCheck", [] { return R::pef(); }, none},
        StopCase{"DngFileCheck", [] { return R::dng("Vyn", "Vyn DNG"); }, none},
        StopCase{"CrwFileCheck", [] { return R::crw(true, 0x110000); }, none},
        StopCase{"RafFileCheck", [] { return R::raf(); }, whole},
        StopCase{"MrwFileCheck", [] { return R::mrw(40, 60, 'Y'); }, none},
        // CR2, NEF, ORF, Panasonic, Leica and Hasselblad do not look at it (the previews do);
        // the X3F directory search gives 0.
        StopCase{"Cr2FileCheck", [] { return R::cr2(true); }, sizeOnly},
        StopCase{"NefFileCheck", [] { return R::nef(true); }, whole},
        StopCase{"OrfFileCheck", [] { return R::orf(true, "RO", false); }, whole},
        StopCase{"RawPanasonicFileCheck", [] { return R::rw2(true); }, whole},
        StopCase{"LeicaFileCheck", [] { return R::rw2(true, "LEICA"); }, whole},
        StopCase{"ThreefrFileCheck", [] { return R::threefr(true); }, sizeOnly},
        StopCase{"X3fFileCheck", [] { return R::x3f(); }, none}),
    [](const auto& info) { return std::string(info.param.className); });

// PENTAX files of many directories: ARW's analysis leaves the PEF flag set, PEF answers
// from it, and its length walks six directories at most.
TEST_F(ValidatorTest, APefChainOfSevenDirectoriesIsNotSized)
{
    auto chainOf = [](int directories) {
        B b(false);
        std::vector<int> dirs;
        for (int d = 0; d < directories; ++d) {
            dirs.push_back(b.directory());
            if (d > 0)
                b.chain(dirs[size_t(d) - 1], dirs.back());
        }
        b.numbers(dirs[0], 256, B::kLong, {160});
        b.numbers(dirs[0], 257, B::kLong, {120});
        R::cameraNames(b, dirs[0], "PENTAX Corporation", "PENTAX K10D");
        for (int d = 1; d < directories; ++d) {
            R::imageSize(b, dirs[size_t(d)], 0);
            b.strips(dirs[size_t(d)], {1000});
        }
        return b.build();
    };
    const std::string_view classes[] = {"ArwFileCheck", "PefFileCheck"};
    for (int directories : {6, 7}) {
        SCOPED_TRACE(directories);
        auto f = chainOf(directories);
        DiskImage image(0);
        image.put(kFileOffset, f);
        ScanContext context(512);
        CheckerList list(image.write(dir, "disk.img"), context, classes);
        auto outcome = list.test(image.header(kFileOffset), kFileOffset / 512);
        EXPECT_EQ(outcome.length, directories == 6 ? f.size() + 512 : 0u);
    }
}

// The DNG rule for a file without SubIFDs, computed over its bytes in memory: the XMP
// packet's count four times, or IFD0 and the values past it.
uint64_t dngLengthWithoutSubDirectories(const std::vector<uint8_t>& f)
{
    bool le = f[0] == 'I';
    auto read = [&](uint64_t at, int width) {
        uint64_t v = 0;
        for (int k = 0; k < width; ++k) {
            uint64_t byte = at + k < f.size() ? f[at + k] : 0;
            v |= le ? byte << (8 * k) : byte << (8 * (width - 1 - k));
        }
        return v;
    };
    static const uint64_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    uint64_t d0 = read(4, 4), n = read(d0, 2), l0 = 12 * n + 6, xmp = 0, sum = 0;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t e = d0 + 2 + 12 * i, tag = read(e, 2), type = read(e + 2, 2), count = read(e + 4, 4);
        if (tag == 700)
            xmp += 4 * count;
        if (read(e + 8, 4) > d0)
            sum += count * (type > 12 ? 8 : kSizes[type]);
    }
    return xmp >= d0 + l0 ? xmp + 512 : d0 + l0 + sum + 512;
}

TEST_F(ValidatorTest, ADngMadeByExiftoolIsFoundAndSized)
{
    for (const char* tool : {"convert", "exiftool"})
        if (!ExternalTool::available(tool))
            GTEST_SKIP() << tool << " is not installed (Debian package "
                         << (std::string(tool) == "exiftool" ? "libimage-exiftool-perl" : "imagemagick") << ")";
    struct Made {
        const char* name;
        std::vector<std::string> tags;
    };
    for (const Made& m : {Made{"plain", {"-Make=Vyn Test Camera", "-Model=Vyn DNG", "-DNGVersion=1.4.0.0"}},
             Made{"pentax_with_xmp",
                 {"-Make=PENTAX Corporation", "-Model=PENTAX *ist D", "-DNGVersion=1.1.0.0",
                     "-UniqueCameraModel=PENTAX *ist D", "-XMP:Creator=vyn"}}}) {
        SCOPED_TRACE(m.name);
        std::string out = dir.file(std::string(m.name) + ".dng");
        ASSERT_TRUE(ExternalTool::run({"convert", "-seed", "3", "-size", "120x80", "xc:gray", "+noise", "Random",
                                           "-strip", "-depth", "8", "-compress", "None", "TIFF:" + out})
                        .ok());
        std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original"};
        argv.insert(argv.end(), m.tags.begin(), m.tags.end());
        argv.push_back(out);
        ASSERT_TRUE(ExternalTool::run(argv).ok());
        std::ifstream in(out, std::ios::binary);
        std::vector<uint8_t> f(std::istreambuf_iterator<char>(in), {});
        for (uint32_t bytesPerSector : {512u, 4096u}) {
            SCOPED_TRACE(bytesPerSector);
            EXPECT_EQ(carveFile("DngFileCheck", f, bytesPerSector), dngLengthWithoutSubDirectories(f))
                << f.size() << "-byte file";
            EXPECT_EQ(carveFile("PefFileCheck", f, bytesPerSector), std::nullopt);
        }
    }
    EXPECT_TRUE(controller.alerts().empty());
}

// A NEF whose IFD0 names SubIFDs, each with a preview of previewBytes (none for 0) and one
// strip; the file's preview is the largest. Without SubIFDs IFD0 has ifd0Entries entries.
File nefOf(const std::vector<uint32_t>& previewBytes, uint16_t ifd0Entries = 6)
{
    B b;
    int ifd0 = b.directory();
    b.text(ifd0, 271, "NIKON CORPORATION");
    for (uint16_t k = 2; k < ifd0Entries; ++k)
        b.numbers(ifd0, uint16_t(1000 + k), B::kLong, {1});
    std::vector<int> subs;
    int largest = -1;
    uint32_t largestBytes = 0;
    for (uint32_t bytes : previewBytes) {
        int sub = b.directory();
        subs.push_back(sub);
        b.numbers(sub, 254, B::kLong, {0});
        int pv = b.block(R::preview(bytes - 114));
        R::jpegEntries(b, sub, pv, bytes);
        b.strips(sub, {2000});
        if (bytes > largestBytes) {
            largest = pv;
            largestBytes = bytes;
        }
    }
    if (subs.empty())
        b.numbers(ifd0, 1001, B::kLong, {1});
    else
        b.subDirectories(ifd0, subs);
    return built(b, largest, largestBytes);
}

// The same with "U" 0 in place of the magic, which no plain-TIFF test passes.
File nefWithoutTheMagic(uint16_t ifd0Entries)
{
    File f = nefOf({}, ifd0Entries);
    f.bytes[2] = 'U';
    f.bytes[3] = 0;
    return f;
}

File orfNotingAPreviewOf(uint32_t bytes)
{
    File f = R::orf(true, "RO", true);
    TiffPatch(f.bytes, true).setU32(8192 + 30 + 12 + 8, bytes);
    return f;
}

// A Hasselblad RAW whose SubIFD names a strip of bytes at offset (nothing there is read),
// or no strip; IFD0 at ifd0At.
File hasselbladEndingAt(std::optional<uint32_t> offset, uint32_t bytes, uint32_t ifd0At = 8)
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
    return built(b);
}

// An X3F header with a first section mark, and a section directory of entries entries at
// offset (none for 0); the search reads zeros past the end.
File x3fWithADirectoryAt(uint64_t offset, uint32_t entries, const char* section = "SECi")
{
    ByteBuilder b;
    b.text("FOVb").le32(0x00020002).padTo(232).text(section);
    if (offset)
        b.padTo(offset).text("SECd").le32(0x00020000).le32(entries);
    return {b.take()};
}

// An X3F whose first section's offset in the directory puts its data at dataAt.
File x3fFirstSectionDataAt(uint32_t dataAt)
{
    File f = R::x3f();
    size_t directory = f.bytes.size() - 4 - 12 * 2 - 12;
    TiffPatch(f.bytes, true).setU32(directory + 12, dataAt - 28);
    f.previewOffset = dataAt;
    return f;
}

// A Sigma TIFF of IFD0 and a second directory of entries entries; a DNG tag in IFD0 when
// asked.
File sigmaTiffWithASecondDirectoryOf(uint16_t entries, uint16_t dngTag = 0)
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
    return built(b);
}

INSTANTIATE_TEST_SUITE_P(CanonNikonOlympus, CameraRawLengthTest,
    ::testing::Values(
        // The raw strip of the last directory ends the file: no slack.
        LengthCase{"cr2_little_endian", "Cr2FileCheck", [] { return R::cr2(true); }, sizePlus(0), Report::Preview},
        LengthCase{"cr2_big_endian", "Cr2FileCheck", [] { return R::cr2(false); }, sizePlus(0), Report::Preview},
        LengthCase{"nef_little_endian", "NefFileCheck", [] { return R::nef(true); }, sizePlus(512), Report::Preview},
        LengthCase{"nef_big_endian", "NefFileCheck", [] { return R::nef(false); }, sizePlus(512), Report::Preview},
        // Of two SubIFDs' previews the larger is reported, whichever comes first.
        LengthCase{"nef_larger_preview_first", "NefFileCheck",
            [] {
                return nefOf({4000, 3000});
            },
            sizePlus(512), Report::Preview},
        LengthCase{"nef_larger_preview_last", "NefFileCheck",
            [] {
                return nefOf({3000, 4000});
            },
            sizePlus(512), Report::Preview},
        // Without SubIFDs a NIKON TIFF is a plain TIFF; without the magic its length is
        // IFD0's, 12 × 10 + 6, without slack.
        LengthCase{"nef_plain_tiff", "NefFileCheck", [] { return nefOf({}, 10); }, exactly(std::nullopt), Report::None},
        LengthCase{"nef_without_subifds", "NefFileCheck", [] { return nefWithoutTheMagic(10); }, exactly(126),
            Report::None},
        // An "OLYMPUS" maker note: the preview is looked for from 24,576 on.
        LengthCase{"orf_ro_little_endian", "OrfFileCheck", [] { return R::orf(true, "RO", false); }, sizePlus(512),
            Report::Preview},
        LengthCase{"orf_ro_big_endian", "OrfFileCheck", [] { return R::orf(false, "RO", false); }, sizePlus(512),
            Report::Preview},
        // "RS" puts the raw data 5500 bytes further on.
        LengthCase{"orf_rs", "OrfFileCheck", [] { return R::orf(true, "RS", false); }, sizePlus(5500 + 512),
            Report::Preview},
        // An "OLYMP" maker note names the preview in its settings directory, up to 2 MiB.
        LengthCase{"orf_noted_preview", "OrfFileCheck", [] { return R::orf(true, "RO", true); }, sizePlus(512),
            Report::Preview},
        LengthCase{"orf_noted_preview_big_endian", "OrfFileCheck", [] { return R::orf(false, "RO", true); },
            sizePlus(512), Report::Preview},
        LengthCase{"orf_noted_preview_of_2_mib", "OrfFileCheck", [] { return orfNotingAPreviewOf(0x200000); },
            sizePlus(512), Report::Preview, 0x200000},
        LengthCase{"orf_noted_preview_of_3_000_000", "OrfFileCheck", [] { return orfNotingAPreviewOf(3000000); },
            sizePlus(512), Report::SizeOnly, 3000000}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(PanasonicLeicaHasselblad, CameraRawLengthTest,
    ::testing::Values(LengthCase{"rw2_little_endian", "RawPanasonicFileCheck", [] { return R::rw2(true); },
                          sizePlus(512), Report::Preview},
        LengthCase{"rw2_big_endian", "RawPanasonicFileCheck", [] { return R::rw2(false); }, sizePlus(512),
            Report::Preview},
        LengthCase{"rwl_little_endian", "LeicaFileCheck", [] { return R::rw2(true, "LEICA"); }, sizePlus(512),
            Report::Preview},
        LengthCase{"rwl_big_endian", "LeicaFileCheck", [] { return R::rw2(false, "LEICA"); }, sizePlus(512),
            Report::Preview},
        // The end of the SubIFD's strips, without slack; past 31,457,279 bytes, 10 MiB less.
        LengthCase{"threefr_little_endian", "ThreefrFileCheck", [] { return R::threefr(true); }, sizePlus(0),
            Report::None},
        LengthCase{"threefr_big_endian", "ThreefrFileCheck", [] { return R::threefr(false); }, sizePlus(0),
            Report::None},
        LengthCase{"threefr_ending_at_31_457_279", "ThreefrFileCheck",
            [] { return hasselbladEndingAt(31457279 - 1000, 1000); }, exactly(31457279), Report::None},
        LengthCase{"threefr_ending_at_31_457_280", "ThreefrFileCheck",
            [] { return hasselbladEndingAt(31457280 - 1000, 1000); }, exactly(31457280 - 0xA00000), Report::None},
        LengthCase{"threefr_ending_at_40_000_000", "ThreefrFileCheck",
            [] { return hasselbladEndingAt(39000000, 1000000); }, exactly(29514240), Report::None},
        LengthCase{"threefr_without_strip_byte_counts", "ThreefrFileCheck",
            [] { return hasselbladEndingAt(std::nullopt, 0); }, exactly(0), Report::None},
        // Strips ending before IFD0: IFD0's end and 2 bytes, when that reaches 100.
        LengthCase{"threefr_strips_before_ifd0", "ThreefrFileCheck", [] { return hasselbladEndingAt(0, 4, 200); },
            exactly(200 + 12 * 3 + 8), Report::None},
        LengthCase{"threefr_strips_before_a_low_ifd0", "ThreefrFileCheck", [] { return hasselbladEndingAt(0, 4); },
            exactly(0), Report::None}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Sigma, CameraRawLengthTest,
    ::testing::Values(
        // The container ends after its section directory: D + 12 × n + 16, no slack.
        LengthCase{"x3f_container", "X3fFileCheck", [] { return R::x3f(); }, sizePlus(0), Report::Preview},
        LengthCase{"x3f_preview_past_a_window", "X3fFileCheck", [] { return R::x3f(70000); }, sizePlus(0),
            Report::Preview},
        LengthCase{"x3f_directory_at_5_000_000", "X3fFileCheck", [] { return x3fWithADirectoryAt(5000000, 10); },
            exactly(5000136), Report::None},
        LengthCase{"x3f_directory_across_a_window", "X3fFileCheck",
            [] { return x3fWithADirectoryAt(3 * 65536 - 2, 2); }, exactly(3 * 65536 - 2 + 12 * 2 + 16), Report::None},
        LengthCase{"x3f_directory_at_the_last_offset", "X3fFileCheck", [] { return x3fWithADirectoryAt(0x12FFFFC, 0); },
            exactly(0x12FFFFC + 16), Report::None},
        // None where one is looked for: the fixed length.
        LengthCase{"x3f_without_a_directory", "X3fFileCheck", [] { return x3fWithADirectoryAt(0, 0); },
            exactly(0x1300000), Report::None},
        LengthCase{"x3f_directory_past_the_last_offset", "X3fFileCheck",
            [] { return x3fWithADirectoryAt(0x12FFFFD, 0); }, exactly(0x1300000), Report::None},
        // The header test wants "SEC" at 232, of any kind; only "SECi" has a preview.
        LengthCase{"x3f_first_section_not_an_image", "X3fFileCheck",
            [] { return x3fWithADirectoryAt(4000, 1, "SECp"); }, exactly(4000 + 12 + 16), Report::None},
        LengthCase{"x3f_no_section", "X3fFileCheck", [] { return x3fWithADirectoryAt(4000, 1, "XECi"); },
            exactly(std::nullopt), Report::None},
        LengthCase{"x3f_preview_data_at_the_cap", "X3fFileCheck", [] { return x3fFirstSectionDataAt(0x1900000); },
            sizePlus(0), Report::Preview},
        LengthCase{"x3f_preview_data_past_the_cap", "X3fFileCheck", [] { return x3fFirstSectionDataAt(0x1900001); },
            sizePlus(0), Report::None},
        // The plain-TIFF sum; a second directory of more than 100 entries gives the least
        // length of 0x1900000, without slack.
        LengthCase{"x3f_tiff_little_endian", "X3fFileCheck", [] { return File{R::sigmaTiff(true)}; }, sizePlus(512),
            Report::None},
        LengthCase{"x3f_tiff_big_endian", "X3fFileCheck", [] { return File{R::sigmaTiff(false)}; }, sizePlus(512),
            Report::None},
        LengthCase{"x3f_tiff_of_two_directories", "X3fFileCheck", [] { return sigmaTiffWithASecondDirectoryOf(2); },
            sizePlus(512), Report::None},
        LengthCase{"x3f_tiff_second_directory_of_120", "X3fFileCheck",
            [] { return sigmaTiffWithASecondDirectoryOf(120); }, exactly(0x1900000), Report::None},
        LengthCase{"x3f_tiff_with_dng_version", "X3fFileCheck",
            [] { return sigmaTiffWithASecondDirectoryOf(2, 50706); }, exactly(std::nullopt), Report::None},
        LengthCase{"x3f_tiff_with_dng_backward_version", "X3fFileCheck",
            [] { return sigmaTiffWithASecondDirectoryOf(2, 50707); }, exactly(std::nullopt), Report::None}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
