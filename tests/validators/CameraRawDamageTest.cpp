// Damaged camera RAW files as the carving loop meets them: counts that run past the bytes
// read, offsets past the file or past the caps, previews past the file, and files that lie
// far into a disk. What is filed: the length and the preview handed on.
#include "RawCameraFiles.h"
#include "TiffBuilder.h"
#include "TiffPatch.h"
#include "ValidatorTest.h"

#include <functional>

namespace {

using B = TiffBuilder;
using File = RawCameraFiles::File;
using R = RawCameraFiles;

// An A700 whose SubIFD says 60,000 byte counts in an array at the raw data: the last lies
// past the file and reads as 0, so the raw data ends where it starts.
File arwStripCountsPastTheFile()
{
    B b;
    int ifd0 = b.directory();
    int sub = b.directory();
    int pv = b.block(R::preview(2886));
    int raw = b.block(std::vector<uint8_t>(6000, 7));
    b.numbers(ifd0, 254, B::kLong, {1});
    b.text(ifd0, 271, "SONY");
    b.text(ifd0, 272, "DSLR-A700");
    b.subDirectories(ifd0, {sub});
    b.words(ifd0, 513, B::kLong, {B::offsetOfBlock(pv)});
    b.numbers(ifd0, 514, B::kLong, {3000});
    b.numbers(sub, 254, B::kLong, {0});
    b.words(sub, 273, B::kLong, {B::offsetOfBlock(raw)});
    b.raw(sub, 279, B::kLong, 60000, B::offsetOfBlock(raw));
    return {b.build(), b.offsetOfBlockAt(pv), 3000};
}

File dcrSubIfdArrayPastTheFile()
{
    File f = R::dcr();
    TiffPatch p(f.bytes);
    p.setCount(p.firstDirectory(), 330, 10);
    p.setValue(p.firstDirectory(), 330, 0x100000);
    return f;
}

File mrwBlockLengthPastTheFile()
{
    File f = R::mrw(40, 60, 'Y');
    std::vector<uint8_t> block = {0, 'T', 'T', 'W', 0xFF, 0xFF, 0xFF, 0xF0};
    f.bytes.insert(f.bytes.begin() + 8, block.begin(), block.end());
    return f;
}

// The file with the value field of an IFD0 entry replaced.
File withIfd0Value(File f, uint16_t tag, uint32_t value)
{
    TiffPatch p(f.bytes);
    p.setValue(p.firstDirectory(), tag, value);
    return f;
}

File pefLastDirectoryOf65535Entries()
{
    File f = R::pef();
    TiffPatch p(f.bytes);
    p.setU16(p.next(p.next(p.firstDirectory())), 0xFFFF);
    return f;
}

File dngSubIfdPastTheCap()
{
    File f = R::dng("Vyn", "Vyn DNG");
    TiffPatch p(f.bytes);
    p.setU32(p.value(p.firstDirectory(), 330), 0x9600001);
    return f;
}

// Raw data at 200 MiB of 4 GiB - 1 bytes: 32-bit arithmetic would wrap to a length inside
// the bounds.
File rafRawLengthWrapping()
{
    File f = R::raf();
    TiffPatch p(f.bytes, false);
    p.setU32(100, 0xC800000);
    p.setU32(104, 0xFFFFFFFF);
    return f;
}

// 30000 × 47722 pixels packed in 12 bits: three bytes per two pixels make 2^32 + 12704
// bytes, which 32-bit arithmetic would wrap to a small image.
File mrwPixelsPast32Bits()
{
    File f = R::mrw(4, 4, 'Y');
    f.bytes[24] = 30000 >> 8;
    f.bytes[25] = 30000 & 0xFF;
    f.bytes[26] = 47722 >> 8;
    f.bytes[27] = 47722 & 0xFF;
    return f;
}

File sr2PreviewPastTheFile()
{
    File f = R::sr2();
    TiffPatch p(f.bytes);
    p.setValue(p.value(p.firstDirectory(), 330), 513, uint32_t(f.bytes.size() + 4096));
    return f;
}

File pefPreviewPastTheFile()
{
    File f = R::pef();
    TiffPatch p(f.bytes);
    p.setValue(p.next(p.next(p.firstDirectory())), 513, uint32_t(f.bytes.size() + 4096));
    return f;
}

File rafPreviewPastTheRawEnd()
{
    File f = R::raf();
    TiffPatch(f.bytes, false).setU32(84, uint32_t(f.bytes.size() - 100));
    return f;
}

File crwJpegPastTheHeap()
{
    File f = R::crw(true, 0x110000);
    TiffPatch(f.bytes, true).setU32(R::crwSecondEntry(f.bytes, true) + 6, uint32_t(f.bytes.size()));
    return f;
}

File dngPreviewPastTheFile()
{
    File f = R::dng("Vyn", "Vyn DNG");
    TiffPatch p(f.bytes);
    uint32_t previewSub = p.u32(p.value(p.firstDirectory(), 330) + 4);
    p.setValue(previewSub, 273, uint32_t(f.bytes.size() + 8192));
    return f;
}

struct DamageCase {
    const char* name;
    const char* className;
    std::function<File()> file;
    // Where the file lies on the device.
    uint64_t at;
    std::function<uint64_t(const File&)> length;
    // The file's preview is handed on.
    bool preview;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraRawDamageTest : public ValidatorTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(CameraRawDamageTest, FilesWhatTheRulesAndBoundsAllow)
{
    const DamageCase& c = GetParam();
    File f = c.file();
    uint64_t expected = c.length(f);
    DiskImage image(0);
    image.put(c.at, f.bytes);
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        auto filed = filedBy(c.className, image, c.at, bytesPerSector);
        EXPECT_EQ(filed.length, expected);
        ASSERT_EQ(filed.preview.has_value(), c.preview);
        if (c.preview) {
            uint64_t start = c.at + f.previewOffset;
            EXPECT_EQ(filed.preview->sector, start / bytesPerSector);
            EXPECT_EQ(filed.preview->extraBytes, start % bytesPerSector);
            EXPECT_EQ(filed.preview->size, f.previewSize);
        }
    }
    EXPECT_TRUE(controller.alerts().empty());
}

uint64_t nothing(const File&)
{
    return 0;
}

std::function<uint64_t(const File&)> sizePlus(uint64_t n)
{
    return [n](const File& f) { return f.bytes.size() + n; };
}

constexpr uint64_t kAt = ValidatorTest::kFileOffset;
// Past the sector that bounds the CRW preview on the device in 512-byte sectors (20 MiB
// worth of them), and past the one that bounds the PEF preview (0x9600000).
constexpr uint64_t kBeyondCrwBound = uint64_t(0x1400000) * 512;
constexpr uint64_t kBeyondPefBound = uint64_t(0x9600008) * 512;

INSTANTIATE_TEST_SUITE_P(CountsPastTheBytesRead, CameraRawDamageTest,
    ::testing::Values(
        // IFD0 straddles the first 64 KB: its entries are read whole.
        DamageCase{"dng_ifd0_across_the_window", "DngFileCheck",
            [] { return R::dng("Vyn", "Vyn DNG", false, 65536 - 60); }, kAt, sizePlus(512), true},
        DamageCase{"arw_strip_counts_past_the_file", "ArwFileCheck", arwStripCountsPastTheFile, kAt,
            [](const File& f) { return f.bytes.size() - 6000; }, true},
        DamageCase{"dcr_subifd_array_past_the_file", "DcrFileCheck", dcrSubIfdArrayPastTheFile, kAt, nothing,
            false},
        DamageCase{"mrw_block_length_past_the_file", "MrwFileCheck", mrwBlockLengthPastTheFile, kAt, nothing,
            false},
        DamageCase{"pef_directory_of_65535_entries", "PefFileCheck", pefLastDirectoryOf65535Entries, kAt, nothing,
            false}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(OffsetsPastTheFile, CameraRawDamageTest,
    ::testing::Values(
        DamageCase{"sr2_subifd_past_the_file", "Sr2FileCheck", [] { return withIfd0Value(R::sr2(), 330, 0x100000); },
            kAt, nothing, false},
        // A strip past the file is taken at its word, within the cap.
        DamageCase{"kdc_strip_past_the_file", "KdcFileCheck",
            [] { return withIfd0Value(R::kdc(true), 273, 10 << 20); }, kAt,
            [](const File&) -> uint64_t { return (10 << 20) + 6000 + 512; }, false},
        DamageCase{"dng_subifd_past_the_cap", "DngFileCheck", dngSubIfdPastTheCap, kAt, nothing, false},
        DamageCase{"arw_subifd_past_the_cap", "ArwFileCheck",
            [] { return withIfd0Value(R::arw(), 330, 0x6400001); }, kAt, nothing, false},
        DamageCase{"raf_raw_length_wrapping", "RafFileCheck", rafRawLengthWrapping, kAt, nothing, false},
        DamageCase{"mrw_pixels_past_32_bits", "MrwFileCheck", mrwPixelsPast32Bits, kAt, nothing, false}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(PreviewsPastTheFile, CameraRawDamageTest,
    ::testing::Values(
        DamageCase{"sr2_preview_past_the_file", "Sr2FileCheck", sr2PreviewPastTheFile, kAt, sizePlus(512), false},
        DamageCase{"pef_preview_past_the_file", "PefFileCheck", pefPreviewPastTheFile, kAt, sizePlus(512), false},
        DamageCase{"raf_preview_past_the_raw_end", "RafFileCheck", rafPreviewPastTheRawEnd, kAt, sizePlus(512),
            false},
        DamageCase{"crw_jpeg_past_the_heap", "CrwFileCheck", crwJpegPastTheHeap, kAt, sizePlus(0), false},
        DamageCase{"dng_preview_past_the_file", "DngFileCheck", dngPreviewPastTheFile, kAt, sizePlus(512), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The bounds apply to the preview's offset in its file, not to where the file lies.
INSTANTIATE_TEST_SUITE_P(FarIntoTheDisk, CameraRawDamageTest,
    ::testing::Values(DamageCase{"crw_past_the_crw_bound", "CrwFileCheck", [] { return R::crw(true, 0x110000); },
                          kBeyondCrwBound, sizePlus(0), true},
        DamageCase{"pef_past_the_pef_bound", "PefFileCheck", [] { return R::pef(); }, kBeyondPefBound,
            sizePlus(512), true},
        // The *ist D's preview lies inside its raw data: not added, though it lies far past
        // the file's length on the device.
        DamageCase{"dng_ist_d_past_its_own_length", "DngFileCheck",
            [] { return R::dng("PENTAX Corporation", "PENTAX *ist D", true); }, kAt, sizePlus(512), true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
