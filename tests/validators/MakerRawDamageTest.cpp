// Damaged CR2, NEF, ORF, Hasselblad and X3F files: counts that name more entries or
// directories than the bytes read hold, a directory list that loops, lengths past the caps.
// What is filed: the length and whether a preview is handed on.
#include "ByteBuilder.h"
#include "MakerRawFiles.h"
#include "StillImageFiles.h"
#include "TiffBuilder.h"
#include "ValidatorTest.h"

#include <functional>

namespace {

using B = TiffBuilder;
using R = MakerRawFiles;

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
    ByteBuilder b;
    b.fill(skip, 0).le16(count).fill(12 * (size_t(last) + 1) + 4, 0);
    auto bytes = b.take();
    for (const auto& e : entries) {
        size_t at = skip + 2 + 12 * size_t(e.index);
        for (int k = 0; k < 2; ++k) {
            bytes[at + size_t(k)] = uint8_t(e.tag >> (8 * k));
            bytes[at + 2 + size_t(k)] = uint8_t(e.type >> (8 * k));
        }
        for (int k = 0; k < 4; ++k) {
            bytes[at + 4 + size_t(k)] = uint8_t(e.count >> (8 * k));
            bytes[at + 8 + size_t(k)] = uint8_t(e.value >> (8 * k));
        }
    }
    return bytes;
}

// A Hasselblad RAW whose SubIFD at 4096 says 65,535 entries: StripOffsets first, the
// StripByteCounts at index at.
std::vector<uint8_t> hasselbladWithByteCountsAt(uint32_t at)
{
    B b;
    int ifd0 = b.directory();
    int sub = b.block(directoryBytes(65535, {{0, 273, B::kLong, 1, 100000}, {at, 279, B::kLong, 1, 5000}}), 4096);
    b.text(ifd0, 271, "Hasselblad");
    b.numbers(ifd0, 256, B::kLong, {1});
    b.raw(ifd0, 330, B::kLong, 1, B::offsetOfBlock(sub));
    return b.build();
}

// An ORF whose raw strip ends the file, with an Exif IFD, maker note and preview as makeRest
// lays them out from 4096 on; the preview JPEG is the last block before the raw data.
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

constexpr uint32_t kNoteAt = 73728, kSettingsAt = 139264, kPreviewAt = 208896;

// An Exif IFD at 4096 of 65,535 entries naming an "OLYMPUS" maker note at index at.
std::vector<uint8_t> orfWithMakerNoteAt(uint32_t at)
{
    return orfWith([at](B& b) {
        int exif = b.block(directoryBytes(65535, {{at, 37500, B::kUndefined, 20, kNoteAt}}), 4096);
        std::string mark("OLYMPUS\0II\x03\0", 12);
        b.block(std::vector<uint8_t>(mark.begin(), mark.end()), kNoteAt);
        b.block(StillImageFiles::jpeg(2886), kPreviewAt);
        return B::offsetOfBlock(exif);
    });
}

// An "OLYMP" maker note whose directory (count at + 8) says 65,535 entries with the settings
// entry at index noteIndex, and whose settings directory (count at its value + 12) says
// 65,535 entries with the preview's start and length at settingsIndex.
std::vector<uint8_t> orfWithNotedPreviewAt(uint32_t noteIndex, uint32_t settingsIndex)
{
    return orfWith([=](B& b) {
        int exif = b.block(directoryBytes(1, {{0, 37500, B::kUndefined, 60, kNoteAt}}), 4096);
        auto note = directoryBytes(65535, {{noteIndex, 0x2020, B::kLong, 1, kSettingsAt}}, 8);
        std::string mark("OLYMP\0\x01\0", 8);
        std::copy(mark.begin(), mark.end(), note.begin());
        b.block(note, kNoteAt);
        b.block(directoryBytes(65535,
                    {{settingsIndex, 257, B::kLong, 1, kPreviewAt}, {settingsIndex + 1, 258, B::kLong, 1, 3000}}, 12),
            kSettingsAt);
        b.block(StillImageFiles::jpeg(2886), kPreviewAt);
        return B::offsetOfBlock(exif);
    });
}

// A NEF whose IFD0 names n SubIFDs in an array: every one the raw SubIFD (with a preview of
// 3000 bytes) but the one at largerAt, which names a preview of 1 MiB.
std::vector<uint8_t> nefWithSubIfdArray(uint32_t n, uint32_t largerAt, uint32_t arrayOffset = 0)
{
    B b;
    int ifd0 = b.directory(), raw = b.directory(), preview = b.directory();
    b.text(ifd0, 271, "NIKON CORPORATION");
    b.numbers(ifd0, 256, B::kLong, {1});
    b.numbers(raw, 254, B::kLong, {0});
    int pv = b.block(StillImageFiles::jpeg(2886));
    b.words(raw, 513, B::kLong, {B::offsetOfBlock(pv)});
    b.numbers(raw, 514, B::kLong, {3000});
    b.numbers(preview, 254, B::kLong, {1});
    b.words(preview, 513, B::kLong, {B::offsetOfBlock(pv)});
    b.numbers(preview, 514, B::kLong, {0x100000});
    std::vector<B::Word> subs(n, B::offsetOfDirectory(raw));
    if (largerAt < n)
        subs[largerAt] = B::offsetOfDirectory(preview);
    if (arrayOffset)
        b.raw(ifd0, 330, B::kLong, n, B::number(arrayOffset));
    else
        b.words(ifd0, 330, B::kLong, subs);
    b.strips(raw, {6000});
    return b.build();
}

// A NEF whose one SubIFD names a strip of bytes at offset; a first StripByteCounts of no
// values is passed over.
std::vector<uint8_t> nefWithStrip(uint32_t offset, uint32_t bytes, bool emptyCountsFirst = false)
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
    return b.build();
}

// A CR2 whose last directory's next offset points back to its second.
std::vector<uint8_t> cr2Looping()
{
    auto f = R::cr2(true).bytes;
    auto u32 = [&](size_t at) {
        return uint32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24);
    };
    uint32_t ifd0 = u32(4), ifd3 = u32(12);
    uint32_t ifd1 = u32(ifd0 + 2 + 12 * (f[ifd0] | f[ifd0 + 1] << 8));
    size_t next = ifd3 + 2 + 12 * size_t(f[ifd3] | f[ifd3 + 1] << 8);
    for (int k = 0; k < 4; ++k)
        f[next + size_t(k)] = uint8_t(ifd1 >> (8 * k));
    return f;
}

// A CR2 of directories directories, the last with one strip of bytes at offset (count 1)
// or of two (their last at offset).
std::vector<uint8_t> cr2Of(int directories, uint32_t offset, uint32_t bytes, bool array = false)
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
    if (array) {
        b.numbers(last, 273, B::kLong, {100, offset});
        b.numbers(last, 279, B::kLong, {100, bytes});
    } else {
        b.numbers(last, 273, B::kLong, {offset});
        b.numbers(last, 279, B::kLong, {bytes});
    }
    return b.build();
}

// The Sigma TIFF form of one strip of bytes.
std::vector<uint8_t> sigmaTiffOfAStrip(uint32_t bytes)
{
    B b;
    int ifd0 = b.directory();
    for (uint16_t tag : {256, 257, 258, 259})
        b.numbers(ifd0, tag, B::kShort, {8});
    b.text(ifd0, 271, "SIGMA");
    b.numbers(ifd0, 273, B::kLong, {4096});
    b.numbers(ifd0, 279, B::kLong, {bytes});
    return b.build();
}

// An X3F container whose section directory at 4000 says entries entries.
std::vector<uint8_t> x3fOfEntries(uint32_t entries)
{
    ByteBuilder b;
    b.text("FOVb").le32(0x00020002).padTo(232).text("SECp").padTo(4000).text("SECd").le32(0x00020000).le32(entries);
    return b.take();
}

struct DamageCase {
    const char* name;
    const char* className;
    std::function<std::vector<uint8_t>()> file;
    // The length from the file; nullopt: the header test says no.
    std::function<std::optional<uint64_t>(const std::vector<uint8_t>&)> length;
    // The size of the preview reported; 0: none.
    uint64_t preview = 0;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class MakerRawDamageTest : public ValidatorTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(MakerRawDamageTest, IsSizedWithinTheBytesReadAndTheCaps)
{
    const DamageCase& c = GetParam();
    auto file = c.file();
    DiskImage image(0);
    image.put(kFileOffset, file);
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        ScanContext context(bytesPerSector);
        EXPECT_EQ(carve(c.className, image, kFileOffset, context), c.length(file));
        EXPECT_EQ(context.bRawJpgFileFound ? context.u64RawJpgFileSize : 0, c.preview);
    }
}

std::function<std::optional<uint64_t>(const std::vector<uint8_t>&)> exactly(uint64_t n)
{
    return [n](const auto&) { return n; };
}

// The file's size and the slack its rule adds.
std::function<std::optional<uint64_t>(const std::vector<uint8_t>&)> sizePlus(uint64_t slack)
{
    return [slack](const std::vector<uint8_t>& f) { return f.size() + slack; };
}

INSTANTIATE_TEST_SUITE_P(Files, MakerRawDamageTest,
    ::testing::Values(
        // Counts without a bound: only the entries inside the window read at the directory.
        DamageCase{"hasselblad_subifd_count_entry_inside", "ThreefrFileCheck",
            [] { return hasselbladWithByteCountsAt(kLastInside); }, exactly(105000)},
        DamageCase{"hasselblad_subifd_count_entry_past_the_window", "ThreefrFileCheck",
            [] { return hasselbladWithByteCountsAt(kLastInside + 1); }, exactly(0)},
        DamageCase{"orf_exif_count_maker_note_inside", "OrfFileCheck",
            [] { return orfWithMakerNoteAt(kLastInside); }, sizePlus(512), 208896 + 2998 - 24576 + 0x10032},
        DamageCase{"orf_exif_count_maker_note_past_the_window", "OrfFileCheck",
            [] { return orfWithMakerNoteAt(kLastInside + 1); }, sizePlus(512)},
        // The maker note's entries start 10 bytes in, the settings directory's 14.
        DamageCase{"orf_olymp_count_settings_inside", "OrfFileCheck",
            [] { return orfWithNotedPreviewAt(kLastInside - 1, 0); }, sizePlus(512), 3000},
        DamageCase{"orf_olymp_count_settings_past_the_window", "OrfFileCheck",
            [] { return orfWithNotedPreviewAt(kLastInside, 0); }, sizePlus(512)},
        DamageCase{"orf_settings_count_preview_inside", "OrfFileCheck",
            [] { return orfWithNotedPreviewAt(0, kLastInside - 2); }, sizePlus(512), 3000},
        DamageCase{"orf_settings_count_preview_length_past_the_window", "OrfFileCheck",
            [] { return orfWithNotedPreviewAt(0, kLastInside - 1); }, sizePlus(512)},
        // 65,534 SubIFDs, all the raw one but the eleventh: ten are walked.
        DamageCase{"nef_subifd_array_of_65534", "NefFileCheck", [] { return nefWithSubIfdArray(65534, 10); },
            sizePlus(512), 3000},
        DamageCase{"nef_subifd_array_of_11", "NefFileCheck", [] { return nefWithSubIfdArray(11, 9); },
            sizePlus(512), 0x100000},
        DamageCase{"nef_subifd_array_past_the_cap", "NefFileCheck",
            [] { return nefWithSubIfdArray(2, 2, 0xC800001); }, exactly(0)},
        // A chain that loops back ends at the directory that points back.
        DamageCase{"cr2_chain_looping", "Cr2FileCheck", cr2Looping, sizePlus(0), 3000},
        DamageCase{"cr2_chain_of_25", "Cr2FileCheck", [] { return cr2Of(25, 100000, 5000); }, exactly(105000)},
        DamageCase{"cr2_chain_of_26", "Cr2FileCheck", [] { return cr2Of(26, 100000, 5000); }, exactly(0)},
        DamageCase{"cr2_raw_end_at_the_cap", "Cr2FileCheck", [] { return cr2Of(2, 0x9600000 - 5000, 5000); },
            exactly(0x9600000)},
        DamageCase{"cr2_raw_end_past_the_cap", "Cr2FileCheck", [] { return cr2Of(2, 0x9600000 - 4999, 5000); },
            exactly(0)},
        // Strip arrays of the last directory: the last element's end, from 100 to the cap.
        DamageCase{"cr2_strip_array", "Cr2FileCheck", [] { return cr2Of(2, 100000, 5000, true); }, exactly(105000)},
        DamageCase{"cr2_strip_array_past_the_cap", "Cr2FileCheck",
            [] { return cr2Of(2, 0x9600000 - 4999, 5000, true); }, exactly(0)},
        DamageCase{"cr2_strip_array_under_100", "Cr2FileCheck", [] { return cr2Of(2, 50, 49, true); }, exactly(0)},
        // One strip of 8 GiB, which a damaged count makes.
        DamageCase{"nef_strip_of_8_gib", "NefFileCheck", [] { return nefWithStrip(0xFFFFFFFF, 0xFFFFFFFF); },
            exactly(0)},
        DamageCase{"nef_strip_at_the_cap", "NefFileCheck", [] { return nefWithStrip(0xC800000 - 5000, 5000); },
            exactly(0xC800000)},
        DamageCase{"nef_strip_past_the_cap", "NefFileCheck", [] { return nefWithStrip(0xC800000 - 4999, 5000); },
            exactly(0)},
        DamageCase{"nef_strip_counts_of_no_values", "NefFileCheck", [] { return nefWithStrip(100000, 5000, true); },
            exactly(105000)},
        // The X3F caps: a directory of 1000 entries at most, a TIFF total of 0x9600000.
        DamageCase{"x3f_directory_of_1000", "X3fFileCheck", [] { return x3fOfEntries(1000); },
            exactly(4000 + 12000 + 16)},
        DamageCase{"x3f_directory_of_1001", "X3fFileCheck", [] { return x3fOfEntries(1001); }, exactly(0)},
        DamageCase{"x3f_directory_of_2_pow_32_less_1", "X3fFileCheck", [] { return x3fOfEntries(0xFFFFFFFF); },
            exactly(0)},
        DamageCase{"x3f_tiff_total_at_the_cap", "X3fFileCheck",
            [] { return sigmaTiffOfAStrip(0x9600000 - uint32_t(sigmaTiffOfAStrip(0).size())); },
            exactly(0x9600000 + 512)},
        DamageCase{"x3f_tiff_total_past_the_cap", "X3fFileCheck",
            [] { return sigmaTiffOfAStrip(0x9600001 - uint32_t(sigmaTiffOfAStrip(0).size())); },
            exactly(0)},
        DamageCase{"x3f_tiff_total_of_4_gib", "X3fFileCheck", [] { return sigmaTiffOfAStrip(0xFFFFFFFF); },
            exactly(0)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
