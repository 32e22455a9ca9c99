// Damaged camera RAW files as the carving loop meets them: counts that run past the bytes
// read, offsets past the file or past the caps, previews past the file, and files that lie
// far into a disk. What is filed: the length and the preview handed on.
#include "ByteBuilder.h"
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

// Directories placed at multiples of 4 KB start a window at both sector sizes: the entries
// of one whose count has no bound are walked up to index 5460 (the 12 bytes of entry k end
// at + 2 + 12 × (k + 1), within 65,536 for k < 5461).
constexpr uint32_t kLastInside = 5460;

struct RawEntry {
    uint32_t index;
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

// A little-endian directory of count entries whose listed entries are filled in, the others
// zero, and whose bytes end after the last listed one; skip bytes before the count.
std::vector<uint8_t> directoryBytes(uint16_t count, const std::vector<RawEntry>& entries, size_t skip = 0)
{
    uint32_t last = 0;
    for (const auto& e : entries)
        last = std::max(last, e.index);
    std::vector<uint8_t> bytes(skip + 2 + 12 * (size_t(last) + 1) + 4, 0);
    TiffPatch p(bytes, true);
    p.setU16(skip, count);
    for (const auto& e : entries) {
        size_t at = skip + 2 + 12 * size_t(e.index);
        p.setU16(at, e.tag);
        p.setU16(at + 2, e.type);
        p.setU32(at + 4, e.count);
        p.setU32(at + 8, e.value);
    }
    return bytes;
}

// A Hasselblad RAW whose SubIFD at 4096 says 65,535 entries: StripOffsets first, the
// StripByteCounts at index at.
File hasselbladWithByteCountsAt(uint32_t at)
{
    B b;
    int ifd0 = b.directory();
    int sub = b.block(directoryBytes(65535, {{0, 273, B::kLong, 1, 100000}, {at, 279, B::kLong, 1, 5000}}), 4096);
    b.text(ifd0, 271, "Hasselblad");
    b.numbers(ifd0, 256, B::kLong, {1});
    b.raw(ifd0, 330, B::kLong, 1, B::offsetOfBlock(sub));
    return {b.build()};
}

constexpr uint32_t kNoteAt = 73728, kSettingsAt = 139264, kPreviewAt = 208896;

// An ORF whose raw strip ends the file, with an Exif IFD, maker note and preview as makeExif
// lays them out from 4096 on.
std::vector<uint8_t> orfWith(const std::function<B::Word(B&)>& makeExif)
{
    B b;
    b.headerBytes(2, "RO");
    int ifd0 = b.directory();
    B::Word exif = makeExif(b);
    int raw = b.block(std::vector<uint8_t>(100000, 0x5A));
    b.text(ifd0, 271, "OLYMPUS IMAGING CORP.");
    b.words(ifd0, 273, B::kLong, {B::offsetOfBlock(raw)});
    b.numbers(ifd0, 279, B::kLong, {100000});
    b.raw(ifd0, 34665, B::kLong, 1, exif);
    return b.build();
}

// An Exif IFD at 4096 of 65,535 entries naming an "OLYMPUS" maker note at index at: the
// preview, looked for from 24,576 on, is reported 64 KB and 50 bytes past its end marker.
File orfWithMakerNoteAt(uint32_t at)
{
    File f{orfWith([at](B& b) {
        int exif = b.block(directoryBytes(65535, {{at, 37500, B::kUndefined, 20, kNoteAt}}), 4096);
        std::string mark("OLYMPUS\0II\x03\0", 12);
        b.block(std::vector<uint8_t>(mark.begin(), mark.end()), kNoteAt);
        b.block(R::preview(2886), kPreviewAt);
        return B::offsetOfBlock(exif);
    })};
    if (at <= kLastInside) {
        f.previewOffset = 24576;
        f.previewSize = kPreviewAt + 2998 - 24576 + 0x10032;
    }
    return f;
}

// An "OLYMP" maker note whose directory (count at + 8) says 65,535 entries with the settings
// entry at index noteIndex, and whose settings directory (count at its value + 12) says
// 65,535 entries with the preview's start and length at settingsIndex and the one after.
File orfWithNotedPreviewAt(uint32_t noteIndex, uint32_t settingsIndex)
{
    File f{orfWith([=](B& b) {
        int exif = b.block(directoryBytes(1, {{0, 37500, B::kUndefined, 60, kNoteAt}}), 4096);
        auto note = directoryBytes(65535, {{noteIndex, 0x2020, B::kLong, 1, kSettingsAt}}, 8);
        std::string mark("OLYMP\0\x01\0", 8);
        std::copy(mark.begin(), mark.end(), note.begin());
        b.block(note, kNoteAt);
        b.block(directoryBytes(65535,
                    {{settingsIndex, 257, B::kLong, 1, kPreviewAt}, {settingsIndex + 1, 258, B::kLong, 1, 3000}}, 12),
            kSettingsAt);
        b.block(R::preview(2886), kPreviewAt);
        return B::offsetOfBlock(exif);
    })};
    // The note's entries start 10 bytes in, the settings' 14: one entry fewer fits.
    if (noteIndex < kLastInside && settingsIndex + 1 < kLastInside) {
        f.previewOffset = kPreviewAt;
        f.previewSize = 3000;
    }
    return f;
}

// A NEF whose IFD0 names n SubIFDs in an array: every one the raw SubIFD (with a preview of
// 3000 bytes) but the one at largerAt, which names a preview of 5000 bytes.
File nefWithSubIfdArray(uint32_t n, uint32_t largerAt, uint32_t arrayOffset = 0)
{
    B b;
    int ifd0 = b.directory(), raw = b.directory(), larger = b.directory();
    b.text(ifd0, 271, "NIKON CORPORATION");
    b.numbers(ifd0, 256, B::kLong, {1});
    int small = b.block(R::preview(2886));
    int large = b.block(R::preview(4886));
    b.numbers(raw, 254, B::kLong, {0});
    R::jpegEntries(b, raw, small, 3000);
    b.numbers(larger, 254, B::kLong, {1});
    R::jpegEntries(b, larger, large, 5000);
    std::vector<B::Word> subs(n, B::offsetOfDirectory(raw));
    if (largerAt < n)
        subs[largerAt] = B::offsetOfDirectory(larger);
    if (arrayOffset)
        b.raw(ifd0, 330, B::kLong, n, B::number(arrayOffset));
    else
        b.words(ifd0, 330, B::kLong, subs);
    b.strips(raw, {6000});
    bool visited = largerAt < std::min(n, 10u);
    return {b.build(), b.offsetOfBlockAt(visited ? large : small), visited ? 5000u : 3000u};
}

// A NEF whose one SubIFD names a strip of bytes at offset; a first StripByteCounts of no
// values is passed over.
File nefWithStrip(uint32_t offset, uint32_t bytes, bool emptyCountsFirst = false)
{
    B b;
    int ifd0 = b.directory(), sub = b.directory();
    b.text(ifd0, 271, "NIKON CORPORATION");
    b.numbers(ifd0, 256, B::kLong, {1});
    b.subDirectories(ifd0, {sub});
    b.numbers(sub, 254, B::kLong, {0});
    b.numbers(sub, 273, B::kLong, {offset});
    if (emptyCountsFirst)
        b.raw(sub, 279, B::kLong, 0, B::number(0xFFFFFFFF));
    b.numbers(sub, 279, B::kLong, {bytes});
    return {b.build()};
}

// A CR2 whose last directory's next offset points back to its second.
File cr2Looping()
{
    File f = R::cr2(true);
    TiffPatch p(f.bytes);
    uint32_t raw = p.u32(12);
    p.setU32(p.nextField(raw), p.next(p.firstDirectory()));
    return f;
}

// A CR2 of directories directories, the last with one strip of bytes at offset (count 1)
// or of two (their last at offset).
File cr2Of(int directories, uint32_t offset, uint32_t bytes, bool array = false)
{
    B b;
    b.headerBytes(8, std::string("CR\x02\0\0\0\0\0", 8));
    std::vector<int> d;
    for (int k = 0; k < directories; ++k)
        d.push_back(b.directory());
    b.text(d[0], 271, "Canon");
    b.numbers(d[0], 256, B::kLong, {1});
    for (int k = 1; k < directories; ++k) {
        b.numbers(d[size_t(k)], 256, B::kLong, {1});
        b.numbers(d[size_t(k)], 257, B::kLong, {1});
        b.chain(d[size_t(k) - 1], d[size_t(k)]);
    }
    int last = d.back();
    b.numbers(last, 273, B::kLong, array ? std::vector<uint32_t>{100, offset} : std::vector<uint32_t>{offset});
    b.numbers(last, 279, B::kLong, array ? std::vector<uint32_t>{100, bytes} : std::vector<uint32_t>{bytes});
    return {b.build()};
}

// The Sigma TIFF form of one strip of bytes.
File sigmaTiffOfAStrip(uint32_t bytes)
{
    B b;
    int ifd0 = b.directory();
    for (uint16_t tag : {256, 257, 258, 259})
        b.numbers(ifd0, tag, B::kShort, {8});
    b.text(ifd0, 271, "SIGMA");
    b.numbers(ifd0, 273, B::kLong, {4096});
    b.numbers(ifd0, 279, B::kLong, {bytes});
    return {b.build()};
}

// The Sigma TIFF whose total comes to total: its strip makes up what the rest leaves.
File sigmaTiffOfATotal(uint32_t total)
{
    return sigmaTiffOfAStrip(total - uint32_t(sigmaTiffOfAStrip(0).bytes.size()));
}

// An X3F container whose section directory at 4000 says entries entries.
File x3fOfEntries(uint32_t entries)
{
    ByteBuilder b;
    b.text("FOVb").le32(0x00020002).padTo(232).text("SECp").padTo(4000).text("SECd").le32(0x00020000).le32(entries);
    return {b.take()};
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
// Past the sector that would bound the Panasonic preview if its bound were on the device.
constexpr uint64_t kBeyondPanasonicBound = uint64_t(0x6400008) * 512;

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
        DamageCase{"pef_past_the_pef_bound", "PefFileCheck", [] { return R::pef(); }, kBeyondPefBound, sizePlus(512),
            true},
        // The *ist D's preview lies inside its raw data: not added, though it lies far past
        // the file's length on the device.
        DamageCase{"dng_ist_d_past_its_own_length", "DngFileCheck",
            [] { return R::dng("PENTAX Corporation", "PENTAX *ist D", true); }, kAt, sizePlus(512), true},
        DamageCase{"rw2_past_the_panasonic_bound", "RawPanasonicFileCheck", [] { return R::rw2(true); },
            kBeyondPanasonicBound, sizePlus(512), true}),
    [](const auto& info) { return std::string(info.param.name); });

std::function<uint64_t(const File&)> exactly(uint64_t n)
{
    return [n](const File&) { return n; };
}

INSTANTIATE_TEST_SUITE_P(UnboundedCounts, CameraRawDamageTest,
    ::testing::Values(
        // Counts without a bound: only the entries inside the window read at the directory.
        DamageCase{"hasselblad_subifd_strip_inside", "ThreefrFileCheck",
            [] { return hasselbladWithByteCountsAt(kLastInside); }, kAt, exactly(105000), false},
        DamageCase{"hasselblad_subifd_strip_past_the_window", "ThreefrFileCheck",
            [] { return hasselbladWithByteCountsAt(kLastInside + 1); }, kAt, nothing, false},
        DamageCase{"orf_exif_maker_note_inside", "OrfFileCheck", [] { return orfWithMakerNoteAt(kLastInside); }, kAt,
            sizePlus(512), true},
        DamageCase{"orf_exif_maker_note_past_the_window", "OrfFileCheck",
            [] { return orfWithMakerNoteAt(kLastInside + 1); }, kAt, sizePlus(512), false},
        DamageCase{"orf_olymp_settings_inside", "OrfFileCheck",
            [] { return orfWithNotedPreviewAt(kLastInside - 1, 0); }, kAt, sizePlus(512), true},
        DamageCase{"orf_olymp_settings_past_the_window", "OrfFileCheck",
            [] { return orfWithNotedPreviewAt(kLastInside, 0); }, kAt, sizePlus(512), false},
        DamageCase{"orf_settings_preview_inside", "OrfFileCheck",
            [] { return orfWithNotedPreviewAt(0, kLastInside - 2); }, kAt, sizePlus(512), true},
        DamageCase{"orf_settings_preview_length_past_the_window", "OrfFileCheck",
            [] { return orfWithNotedPreviewAt(0, kLastInside - 1); }, kAt, sizePlus(512), false},
        // 65,534 SubIFDs, all the raw one but one: ten are walked, so the eleventh's larger
        // preview is not; the tenth's is.
        DamageCase{"nef_subifd_array_of_65534", "NefFileCheck", [] { return nefWithSubIfdArray(65534, 10); }, kAt,
            sizePlus(512), true},
        DamageCase{"nef_subifd_array_tenth_larger", "NefFileCheck", [] { return nefWithSubIfdArray(11, 9); }, kAt,
            sizePlus(512), true},
        DamageCase{"nef_subifd_array_past_the_cap", "NefFileCheck", [] { return nefWithSubIfdArray(2, 2, 0xC800001); },
            kAt, nothing, false}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(LoopsAndCaps, CameraRawDamageTest,
    ::testing::Values(
        // A chain that points back ends at the directory that does.
        DamageCase{"cr2_chain_looping", "Cr2FileCheck", cr2Looping, kAt, sizePlus(0), true},
        DamageCase{"cr2_chain_of_25", "Cr2FileCheck", [] { return cr2Of(25, 100000, 5000); }, kAt, exactly(105000),
            false},
        DamageCase{"cr2_chain_of_26", "Cr2FileCheck", [] { return cr2Of(26, 100000, 5000); }, kAt, nothing, false},
        DamageCase{"cr2_raw_end_at_the_cap", "Cr2FileCheck", [] { return cr2Of(2, 0x9600000 - 5000, 5000); }, kAt,
            exactly(0x9600000), false},
        DamageCase{"cr2_raw_end_past_the_cap", "Cr2FileCheck", [] { return cr2Of(2, 0x9600000 - 4999, 5000); }, kAt,
            nothing, false},
        // Strip arrays of the last directory: the last element's end, from 100 to the cap.
        DamageCase{"cr2_strip_array", "Cr2FileCheck", [] { return cr2Of(2, 100000, 5000, true); }, kAt, exactly(105000),
            false},
        DamageCase{"cr2_strip_array_past_the_cap", "Cr2FileCheck",
            [] { return cr2Of(2, 0x9600000 - 4999, 5000, true); }, kAt, nothing, false},
        DamageCase{"cr2_strip_array_under_100", "Cr2FileCheck", [] { return cr2Of(2, 50, 49, true); }, kAt, nothing,
            false},
        // One strip of 8 GiB, which a damaged count makes.
        DamageCase{"nef_strip_of_8_gib", "NefFileCheck", [] { return nefWithStrip(0xFFFFFFFF, 0xFFFFFFFF); }, kAt,
            nothing, false},
        DamageCase{"nef_strip_at_the_cap", "NefFileCheck", [] { return nefWithStrip(0xC800000 - 5000, 5000); }, kAt,
            exactly(0xC800000), false},
        DamageCase{"nef_strip_past_the_cap", "NefFileCheck", [] { return nefWithStrip(0xC800000 - 4999, 5000); }, kAt,
            nothing, false},
        DamageCase{"nef_strip_counts_of_no_values", "NefFileCheck", [] { return nefWithStrip(100000, 5000, true); },
            kAt, exactly(105000), false},
        // The X3F caps: a directory of 1000 entries at most, a TIFF total of 0x9600000.
        DamageCase{"x3f_directory_of_1000", "X3fFileCheck", [] { return x3fOfEntries(1000); }, kAt,
            exactly(4000 + 12000 + 16), false},
        DamageCase{"x3f_directory_of_1001", "X3fFileCheck", [] { return x3fOfEntries(1001); }, kAt, nothing, false},
        DamageCase{"x3f_directory_of_2_pow_32_less_1", "X3fFileCheck", [] { return x3fOfEntries(0xFFFFFFFF); }, kAt,
            nothing, false},
        DamageCase{"x3f_tiff_total_at_the_cap", "X3fFileCheck", [] { return sigmaTiffOfATotal(0x9600000); }, kAt,
            exactly(0x9600000 + 512), false},
        DamageCase{"x3f_tiff_total_past_the_cap", "X3fFileCheck", [] { return sigmaTiffOfATotal(0x9600001); }, kAt,
            nothing, false},
        DamageCase{"x3f_tiff_total_of_4_gib", "X3fFileCheck", [] { return sigmaTiffOfAStrip(0xFFFFFFFF); }, kAt,
            nothing, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
