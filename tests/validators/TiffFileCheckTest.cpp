// The TIFF walk: which candidates TiffFileCheck takes, and their lengths by the plain and
// the camera sums, the caps and the guards against damaged chains.
#include "ByteBuilder.h"
#include "CameraTiffFiles.h"
#include "InMemoryDevice.h"
#include "ReadWindow.h"
#include "StillImageFiles.h"
#include "StopAfterReads.h"
#include "TiffBuilder.h"
#include "TiffDirectoryCount.h"
#include "TiffFileCheck.h"
#include "Tiff_IFD.h"
#include "ValidatorTest.h"

#include <functional>

namespace {

using B = TiffBuilder;

// The five entries every test directory starts with, all inline.
void basics(TiffBuilder& b, int dir)
{
    // Each of the five values fits in the four-byte value field, so these entries add 12 bytes
    // apiece to a sum and no data of their own. With the two strip entries a directory comes to 2
    // + 12 × 7 + 4 = 90 bytes, the 90 found in many of the expected lengths below.
    b.numbers(dir, 256, B::kLong, {8});
    b.numbers(dir, 257, B::kLong, {8});
    b.numbers(dir, 258, B::kShort, {8});
    b.numbers(dir, 259, B::kShort, {1});
    b.numbers(dir, 262, B::kShort, {1});
}

// A directory of two inline entries, the least a later directory of the plain sum may have.
int smallDirectory(TiffBuilder& b)
{
    // Two entries make 2 + 12 × 2 + 4 = 30 bytes, which is what each chained directory adds to the
    // expected plain sums.
    int d = b.directory();
    b.numbers(d, 256, B::kLong, {1});
    b.numbers(d, 257, B::kLong, {1});
    return d;
}

// A file whose IFD0 holds the five basic entries and what add puts there.
std::function<std::vector<uint8_t>()> ifd0With(std::function<void(TiffBuilder&, int)> add, bool littleEndian = true)
{
    // The captures are by value because the returned function runs later, when the test body asks
    // for its file, and by then the parameters of ifd0With are gone. A fresh builder is made on
    // each call, so no state passes between calls.
    return [=] {
        B b(littleEndian);
        int d = b.directory();
        basics(b, d);
        add(b, d);
        return b.build();
    };
}

// One row of the plain sum table. The file is a function, so nothing is built until its test runs,
// and the expected length is a function of the bytes, so a row may depend on the size of the file
// that was built.
struct SumCase {
    const char* name;
    std::function<std::vector<uint8_t>()> file;
    // nullopt: the header test says no.
    std::function<std::optional<uint64_t>(const std::vector<uint8_t>&)> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages.
// Without it the parameter would be shown as raw bytes.
void PrintTo(const SumCase& c, std::ostream* os)
{
    *os << c.name;
}

// For files in which the sum counts each byte once: header, directory, data outside the entries
// and strips leave no gap.
std::optional<uint64_t> sizePlus512(const std::vector<uint8_t>& f)
{
    return f.size() + 512;
}

// exactly(0) and nullopt are different results: 0 means that the header test took the file but no
// length came out, nullopt that the candidate was refused.
std::function<std::optional<uint64_t>(const std::vector<uint8_t>&)> exactly(uint64_t n)
{
    return [n](const auto&) { return n; };
}

// A chain of directories after a plain IFD0 of seven entries and one strip of 1000 bytes.
std::vector<uint8_t> chainOf(int directories)
{
    // The number of directories includes IFD0, hence the start at 1. chainOf(25) appends 24 small
    // directories and comes to 8 + 90 + 1000 + 24 × 30 + 512 = 2330 bytes. One directory more is
    // beyond what the walk accepts.
    B b;
    int ifd0 = b.directory();
    basics(b, ifd0);
    b.strips(ifd0, {1000});
    for (int d = 1, last = ifd0; d < directories; ++d) {
        int next = smallDirectory(b);
        b.chain(last, next);
        last = next;
    }
    return b.build();
}

class PlainSumTest : public ValidatorTest, public ::testing::WithParamInterface<SumCase> {};

TEST_P(PlainSumTest, SizesByThePlainSumAtBothSectorSizes)
{
    // The file is built once and carved at both sector sizes, so the expected length must hold
    // whatever the sector size is.
    auto file = GetParam().file();
    auto expected = GetParam().expected(file);
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        EXPECT_EQ(carveFile("TiffFileCheck", file, bytesPerSector), expected);
    }
    // Damaged files are among the cases too, so this also checks that refusing one or giving it
    // length 0 raises no alert.
    EXPECT_TRUE(controller.alerts().empty());
}

// Array data counts only when it doesn't fit in the value field. Five strips need 5 × 4 bytes of
// offsets and 5 × 4 of counts, which is the 40 in that row. Two strips with short counts need 2 ×
// 4 bytes for the offsets alone, since two shorts fill the four-byte field exactly, so that row
// adds 8.
INSTANTIATE_TEST_SUITE_P(Files, PlainSumTest,
    ::testing::Values(
        // 8 + 12 × 7 + 6 + the strip + 512.
        SumCase{"one_strip", [] { return CameraTiffFiles::plain(true, {1000}); }, exactly(8 + 90 + 1000 + 512)},
        SumCase{"one_strip_big_endian", [] { return CameraTiffFiles::plain(false, {1000}); },
            exactly(8 + 90 + 1000 + 512)},
        SumCase{"five_long_counts_from_their_offset",
            [] { return CameraTiffFiles::plain(true, {100, 200, 300, 400, 500}); },
            exactly(8 + 90 + 40 + 1500 + 512)},
        SumCase{"two_short_counts_in_the_value_field",
            ifd0With([](B& b, int d) { b.strips(d, {300, 500}, B::kShort); }, false),
            exactly(8 + 90 + 8 + 800 + 512)},
        SumCase{"data_outside_the_entries",
            ifd0With([](B& b, int d) { b.text(d, 305, "a program of a name"); b.strips(d, {1000}); }),
            sizePlus512},
        SumCase{"an_unknown_type_counts_eight_bytes",
            ifd0With([](B& b, int d) { b.raw(d, 700, 13, 1, B::number(0)); b.strips(d, {1000}); }),
            exactly(8 + 12 * 8 + 6 + 8 + 1000 + 512)},
        SumCase{"tile_byte_counts",
            ifd0With([](B& b, int d) {
                // The offset in tag 324 adds nothing to the plain sum. The length comes from tag
                // 325 alone, whose single count of 4000 is read from the value field: 8 + 84 + 6 +
                // 4000 + 512 = 4610.
                b.raw(d, 324, B::kLong, 1, B::number(0));
                b.raw(d, 325, B::kLong, 1, B::number(4000));
            }),
            exactly(8 + 12 * 7 + 6 + 4000 + 512)},
        SumCase{"directory_across_a_window_end",
            [] {
                B b;
                // The first entry starts at 65532 and ends past 65536, so it is split across the
                // 64 KB border. The expected length is still that of the plain one-strip file,
                // because the plain sum doesn't count the gap before the directory.
                b.firstDirectoryAt(65530);
                int d = b.directory();
                basics(b, d);
                b.strips(d, {1000});
                return b.build();
            },
            exactly(8 + 90 + 1000 + 512)},
        SumCase{"chain_of_25_directories", [] { return chainOf(25); }, exactly(8 + 90 + 1000 + 24 * 30 + 512)},
        SumCase{"chain_of_26_directories", [] { return chainOf(26); }, exactly(0)},
        SumCase{"next_directory_points_back_to_the_first",
            ifd0With([](B& b, int d) {
                b.strips(d, {1000});
                int second = smallDirectory(b);
                b.chain(d, second);
                // The back link closes the loop. The walk has to stop there and keep what it has:
                // the second directory adds its 30 bytes once, IFD0 isn't counted again, and the
                // result isn't 0 as it is for a chain that is too long.
                b.chain(second, d);
            }),
            exactly(8 + 90 + 1000 + 30 + 512)},
        SumCase{"next_directory_points_to_itself",
            ifd0With([](B& b, int d) { b.strips(d, {1000}); b.chain(d, d); }),
            exactly(8 + 90 + 1000 + 512)},
        SumCase{"next_directory_past_the_offset_cap",
            ifd0With([](B& b, int d) { b.strips(d, {1000}); b.nextOffset(d, 0x9600001); }),
            exactly(0)},
        SumCase{"next_directory_of_one_entry",
            ifd0With([](B& b, int d) {
                // IFD0 alone would give a good length here, so the 0 shows that a bad later
                // directory discards the whole sum instead of just ending the walk.
                b.strips(d, {1000});
                int second = b.directory();
                b.numbers(second, 256, B::kLong, {1});
                b.chain(d, second);
            }),
            exactly(0)},
        SumCase{"next_directory_of_101_entries",
            ifd0With([](B& b, int d) {
                b.strips(d, {1000});
                int second = b.directory();
                // The tags run from 1000 to 1100, all distinct and inline, so the number of
                // entries is the only unusual thing about this directory.
                for (uint16_t tag = 0; tag < 101; ++tag)
                    b.numbers(second, uint16_t(1000 + tag), B::kLong, {1});
                b.chain(d, second);
            }),
            exactly(0)},
        // 2^32 counts would be read one by one before the cap; they give 0 at once.
        SumCase{"byte_count_array_past_the_cap",
            ifd0With([](B& b, int d) {
                b.raw(d, 273, B::kLong, 1, B::number(8));
                // At four bytes a count the array would take 4 × 0xFFFFFFFF bytes, close to 16 GB,
                // a product that doesn't fit in 32 bits. The sum must refuse it from the count,
                // without reading any of it.
                b.raw(d, 279, B::kLong, 0xFFFFFFFF, B::number(200));
            }),
            exactly(0)},
        SumCase{"byte_count_array_offset_past_the_cap",
            ifd0With([](B& b, int d) { b.raw(d, 279, B::kLong, 2, B::number(0x9600001)); }),
            exactly(0)},
        SumCase{"sum_below_100",
            [] {
                // Five entries are needed for the file to be sized at all, and they give 8 + 12 ×
                // 5 + 6 = 74. The strip of 10 bytes brings that to 84, under 100. The usual basics
                // can't be used here, because with two strip entries they reach 98 before any
                // strip data.
                B b;
                int d = b.directory();
                b.numbers(d, 256, B::kLong, {1});
                b.numbers(d, 257, B::kLong, {1});
                b.numbers(d, 258, B::kShort, {8});
                b.raw(d, 273, B::kLong, 1, B::number(8));
                b.raw(d, 279, B::kLong, 1, B::number(10));
                return b.build();
            },
            exactly(0)},
        SumCase{"sum_at_its_cap",
            ifd0With([](B& b, int d) {
                b.raw(d, 273, B::kLong, 1, B::number(8));
                // The 98 is the header (8) plus the directory (90), so the sum lands exactly on
                // 0xC800000, which is 200 MB and still accepted. The 512 comes on top after the
                // cap has been applied, so the returned length may exceed the cap by that much.
                b.raw(d, 279, B::kLong, 1, B::number(0xC800000 - 98));
            }),
            exactly(0xC800000 + 512)},
        SumCase{"sum_past_its_cap",
            ifd0With([](B& b, int d) {
                b.raw(d, 273, B::kLong, 1, B::number(8));
                // One byte more than the case above, which pins the cap as inclusive.
                b.raw(d, 279, B::kLong, 1, B::number(0xC800000 - 97));
            }),
            exactly(0)},
        SumCase{"four_entries_pass_the_header_test_but_are_not_sized",
            [] {
                // 256, 257 and the two strip entries make four. The header test is content with
                // that, but the sum asks for more in the first directory than the two that a later
                // one may have.
                B b;
                int d = b.directory();
                b.numbers(d, 256, B::kLong, {8});
                b.numbers(d, 257, B::kLong, {8});
                b.strips(d, {1000});
                return b.build();
            },
            exactly(0)},
        SumCase{"one_entry_is_no_tiff",
            [] {
                // The header test itself refuses a single entry, so the result is nullopt and not
                // the 0 of the four-entry case.
                B b;
                int d = b.directory();
                b.numbers(d, 256, B::kLong, {8});
                return b.build();
            },
            [](const auto&) { return std::nullopt; }},
        SumCase{"first_directory_below_8",
            [] { return B().firstDirectoryField(4).build(); }, [](const auto&) { return std::nullopt; }},
        SumCase{"no_byte_order",
            [] {
                auto f = CameraTiffFiles::plain(true, {1000});
                // The bytes now read IM, neither II nor MM, while the rest of the file stays a
                // valid little-endian TIFF.
                f[1] = 'M';
                return f;
            },
            [](const auto&) { return std::nullopt; }}),
    [](const auto& info) { return std::string(info.param.name); });

// IFD0 of a camera file: two inline values and the Make.
int cameraIfd0(TiffBuilder& b, const char* make)
{
    // The values 8 are chosen with care: the camera sum adds an entry when its value is greater
    // than the directory's offset, and 8 isn't greater than 8, the place of a first directory
    // right after the header. The Make has five letters and a zero byte, so it lies outside its
    // entry and adds 6.
    int d = b.directory();
    b.numbers(d, 256, B::kLong, {8});
    b.numbers(d, 257, B::kLong, {8});
    b.text(d, 271, make);
    return d;
}

// A camera TIFF: its Make (NIKON, which the TIFF class does not look at) makes it sized by
// the camera sum, which adds the data of every entry whose value field lies past its
// directory, the strips of the last directory and, with IFD0 at 513 or more, 12 bytes per
// entry of every directory.
std::vector<uint8_t> cameraFile(B& b, int& ifd0, uint32_t firstAt = 0)
{
    // With 0 the builder keeps its own place for the directory. The caller gets the index of IFD0
    // back through the reference.
    if (firstAt)
        b.firstDirectoryAt(firstAt);
    ifd0 = cameraIfd0(b, "NIKON");
    b.strips(ifd0, {3000});
    return b.build();
}

TEST_F(ValidatorTest, CameraSumOfOneDirectoryAddsTheMakeAndTheStripEnd)
{
    B b;
    int ifd0;
    auto file = cameraFile(b, ifd0);
    // The strip end is an offset from the start of the file, so it already covers header and
    // directory. The camera sum adds 8 and 6 once more on top, which makes the length 526 bytes
    // more than the file size.
    uint64_t stripEnd = b.offsetOfBlockAt(0) + 3000;
    EXPECT_EQ(stripEnd, file.size());
    EXPECT_EQ(carveFile("TiffFileCheck", file), 512 + 8 + 6 + stripEnd);
    EXPECT_EQ(carveFile("TiffFileCheck", file, 4096), 512 + 8 + 6 + stripEnd);
}

TEST_F(ValidatorTest, CameraSumWithTheFirstDirectoryAt513OrMoreAddsTwelveBytesAnEntry)
{
    // The two offsets lie on either side of 513. At 514 the five entries (256, 257, 271, 273 and
    // 279) add 12 × 5 = 60 bytes, at 512 they add none.
    for (uint32_t at : {512u, 514u}) {
        SCOPED_TRACE(at);
        B b;
        int ifd0;
        auto file = cameraFile(b, ifd0, at);
        uint64_t expected = 512 + 8 + 6 + b.offsetOfBlockAt(0) + 3000 + (at >= 513 ? 12 * 5 : 0);
        EXPECT_EQ(carveFile("TiffFileCheck", file), expected);
    }
}

TEST_F(ValidatorTest, CameraSumTakesTheLastElementsOfStripArraysWithTheirElementSizes)
{
    // Three counts don't fit in the value field in either type, so both runs read arrays: 12 bytes
    // of long counts or 6 bytes of short ones. A wrong element size would show twice, in the bytes
    // added and in the position where the last count is read.
    for (uint16_t countType : {B::kLong, B::kShort}) {
        SCOPED_TRACE(countType);
        B b;
        int ifd0 = b.directory();
        b.numbers(ifd0, 256, B::kLong, {8});
        b.numbers(ifd0, 257, B::kLong, {8});
        b.text(ifd0, 271, "NIKON");
        b.strips(ifd0, {1000, 2000, 3000}, countType);
        auto file = b.build();
        // Only the third strip matters. The 1000 and 2000 bytes of the earlier ones aren't added,
        // since the end of the last strip already lies beyond them.
        uint64_t lastStrip = b.offsetOfBlockAt(2);
        uint32_t countSize = countType == B::kShort ? 2 : 4;
        // The offsets array and the counts array, by count × element size, then the end of
        // the last strip.
        uint64_t expected = 512 + 8 + 6 + 3 * 4 + 3 * countSize + lastStrip + 3000;
        EXPECT_EQ(carveFile("TiffFileCheck", file), expected);
    }
}

TEST_F(ValidatorTest, CameraSumOfAChainAddsWhatEarlierDirectoriesPointPast)
{
    B b;
    int ifd0 = cameraIfd0(b, "NIKON");
    b.raw(ifd0, 700, 13, 50, B::number(0xFFFF)); // an unknown type counts nothing here
    // IFD0 isn't the last directory here, so its strip tags are treated like any other entry: four
    // bytes for each value greater than 8, and no strip end.
    b.strips(ifd0, {1000});
    int last = b.directory();
    // These three values are smaller than the offset of their own directory, so they add nothing.
    // The text has nine letters and a zero byte, which gives the 10 below.
    b.numbers(last, 254, B::kLong, {0});
    b.numbers(last, 256, B::kLong, {4});
    b.numbers(last, 257, B::kLong, {4});
    b.text(last, 305, "a program");
    b.strips(last, {2000});
    b.chain(ifd0, last);
    auto file = b.build();
    uint32_t lastAt = b.offsetOf(last);
    // IFD0: the Make (6) and the strip entries, whose values (offset and 1000) lie past 8.
    uint64_t first = 6 + 4 + 4;
    // The last directory: the text (10, past its directory), then its strip's end.
    uint64_t expected = 512 + 8 + first + 10 + b.offsetOfBlockAt(1) + 2000;
    // The expected length takes for granted that the builder puts the strip data behind the
    // directories, so this is checked before the carve.
    ASSERT_GT(b.offsetOfBlockAt(1), lastAt);
    EXPECT_EQ(carveFile("TiffFileCheck", file), expected);
}

TEST_F(ValidatorTest, CameraSumGuardsItsChainAndItsCap)
{
    // Builds a camera file of the given number of directories. With loop set, the last one points
    // back to IFD0 instead of ending the chain. The later directories hold only inline values of
    // 1, so they add nothing and the results depend on how the chain is walked.
    auto camera = [](int directories, bool loop) {
        B b;
        int ifd0 = b.directory();
        b.numbers(ifd0, 256, B::kLong, {8});
        b.numbers(ifd0, 257, B::kLong, {8});
        b.numbers(ifd0, 258, B::kLong, {8});
        b.text(ifd0, 271, "NIKON");
        b.strips(ifd0, {1000});
        for (int d = 1, last = ifd0; d < directories; ++d) {
            int next = b.directory();
            for (uint16_t tag : {254, 256, 257, 258, 259})
                b.numbers(next, tag, B::kLong, {1});
            b.chain(last, next);
            if (loop && d == directories - 1)
                b.chain(next, ifd0);
            last = next;
        }
        return b.build();
    };
    auto twentyFive = carveFile("TiffFileCheck", camera(25, false));
    // The optional is dereferenced on the next line, so the test must stop here if the candidate
    // was refused.
    ASSERT_TRUE(twentyFive);
    EXPECT_GT(*twentyFive, 0u);
    EXPECT_EQ(carveFile("TiffFileCheck", camera(26, false)), 0u);
    // The loop ends where it points back: that directory is taken as the last.
    EXPECT_EQ(carveFile("TiffFileCheck", camera(3, true)), carveFile("TiffFileCheck", camera(3, false)));

    B b;
    int ifd0 = cameraIfd0(b, "NIKON");
    // With a strip count of 0 the strip end equals the strip offset. Header 8, Make 6 and this
    // offset add up to exactly 0xC800000, the highest sum that still gives a length.
    b.raw(ifd0, 273, B::kLong, 1, B::number(0xC800000 - 8 - 6));
    b.raw(ifd0, 279, B::kLong, 1, B::number(0));
    EXPECT_EQ(carveFile("TiffFileCheck", b.build()), 512 + 0xC800000u);
    // This byte entry has the value 0, which isn't past the directory, so it leaves the sum as it
    // was. It also comes after the strip entries and so doesn't move the one patched below.
    b.raw(ifd0, 300, B::kByte, 1, B::number(0));
    auto past = b.build();
    // The index is the header, the entry count, three entries (256, 257 and 271) and then the
    // value field of the fourth, the strip offset. Its low byte goes from F2 to F3 without a
    // carry, so the sum is one past the cap.
    past[8 + 2 + 12 * 3 + 8] += 1; // the strip offset one more
    EXPECT_EQ(carveFile("TiffFileCheck", past), 0u);
}

// A Canon TIFF that is no CR2: its Exif IFD's maker note names its JPEG preview (tag 129),
// whose length is added to the camera sum.
struct CanonTiff {
    std::vector<uint8_t> file;
    uint64_t sum; // the camera sum without the preview and without the 512
    size_t jpegSize;
};

// Where the maker note's tag 129 points: at a JPEG after the directories, nowhere (no
// tag), or at 64 KB, where the caller puts a JPEG.
enum class Preview { Block, None, At64K };

CanonTiff canonTiff(bool littleEndian, uint16_t makerNoteType, Preview preview)
{
    auto jpeg = StillImageFiles::jpeg(5000);
    B b(littleEndian);
    int ifd0 = cameraIfd0(b, "Canon");
    // The strip has to be added before the JPEG: the sum below takes block 0 as the strip.
    b.strips(ifd0, {1000});
    int exif = b.directory();
    b.numbers(exif, 33434, B::kLong, {1});
    int note = b.directory();
    b.numbers(note, 1, B::kLong, {1});
    int block = b.block(jpeg);
    // The JPEG's place isn't known until build lays the file out, so the entry holds a reference
    // to the block that build turns into an offset.
    if (preview == Preview::Block)
        b.words(note, 129, B::kLong, {B::offsetOfBlock(block)});
    if (preview == Preview::At64K)
        b.numbers(note, 129, B::kLong, {0x10000});
    // The type of the maker note entry is a parameter because the preview is only followed when
    // that type is undefined; a long gives the base length.
    b.makerNote(exif, note, makerNoteType);
    b.exif(ifd0, exif);
    auto file = b.build();
    // Make, the Exif pointer, then the end of the strip.
    uint64_t sum = 8 + 6 + 4 + b.offsetOfBlockAt(0) + 1000;
    return {file, sum, jpeg.size()};
}

TEST_F(ValidatorTest, CanonTiffAddsItsMakerNotePreview)
{
    // The maker note is read in the byte order of the file, so both orders are tried.
    for (bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian);
        // The two figures come to the JPEG size plus 512, so a preview brings its own 512 besides
        // the one of the TIFF.
        auto c = canonTiff(littleEndian, B::kUndefined, Preview::Block);
        // The preview's FF D9 lies at its size − 2; the JPEG walk adds 514.
        EXPECT_EQ(carveFile("TiffFileCheck", c.file), 512 + (c.jpegSize - 2 + 514) + c.sum);
        EXPECT_EQ(carveFile("TiffFileCheck", c.file, 4096), 512 + (c.jpegSize - 2 + 514) + c.sum);
    }
}

TEST_F(ValidatorTest, CanonTiffWithoutAPreviewGetsTheBase)
{
    auto otherType = canonTiff(true, B::kLong, Preview::Block);
    EXPECT_EQ(carveFile("TiffFileCheck", otherType.file), 512 + otherType.sum);
    // The JPEG is still in this file, only no tag names it. The base length shows that the preview
    // is found through tag 129 and not by searching the data.
    auto noTag = canonTiff(true, B::kUndefined, Preview::None);
    EXPECT_EQ(carveFile("TiffFileCheck", noTag.file), 512 + noTag.sum);
}

TEST_F(ValidatorTest, CanonTiffPreviewWithoutAnEndIsGivenFiveMegabytes)
{
    // The preview tag points at a JPEG whose scan data (zeros) never ends.
    auto c = canonTiff(true, B::kUndefined, Preview::At64K);
    auto jpeg = StillImageFiles::jpeg(0);
    // Cuts off the FF D9 that ends the JPEG, so the walk can't finish inside the file.
    jpeg.resize(jpeg.size() - 2);
    // Leaves 27 MB of image behind the start of the JPEG, so the search for its end has plenty to
    // read and the 0x500000 isn't just the distance to the end of the image.
    DiskImage image(kFileOffset + 0x10000 + 27 * 1024 * 1024);
    image.put(kFileOffset, c.file);
    image.put(kFileOffset + 0x10000, jpeg);
    EXPECT_EQ(carve("TiffFileCheck", image, kFileOffset), 512 + 0x500000 + c.sum);
}

TEST_F(ValidatorTest, AStopRequestEndsTheSums)
{
    // Camera sum: at its start it gives the base and the header.
    {
        ScanContext context(512);
        B b;
        int ifd0;
        auto file = cameraFile(b, ifd0);
        DiskImage image(0);
        image.put(kFileOffset, file);
        auto check = make("TiffFileCheck", image, context);
        auto header = image.header(kFileOffset);
        // The header test runs before the stop is requested, so that only the sum meets it.
        ASSERT_TRUE(check->isFile(header, kFileOffset / 512));
        bCancelScanning = true;
        EXPECT_EQ(check->fileSizeCalculation(header, kFileOffset / 512), 512u + 8u);
        // The flag outlives this block. Left set, it would stop the plain sum below before its
        // first read.
        bCancelScanning = false;
    }
    // Plain sum: a stop between the byte counts gives the running total, without the 512.
    B b;
    int ifd0 = b.directory();
    basics(b, ifd0);
    // Pushes the counts array more than 64 KB away from the directory, so that reading it takes a
    // window of its own. Without this block there would be no third read to stop at.
    b.block(std::vector<uint8_t>(70000, 1));
    // Three little-endian longs: 1, 2 and 3.
    int counts = b.block({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
    b.raw(ifd0, 273, B::kLong, 1, B::number(8));
    b.raw(ifd0, 279, B::kLong, 3, B::offsetOfBlock(counts));
    auto file = b.build();
    // Reads: the header test's window, the sum's first window, the counts' window.
    StopAfterReads stop(3);
    // The result is 98: the header and a directory of seven entries. Neither the array's 12 bytes
    // nor any of its counts is in it, and the rule that turns a sum below 100 into 0 isn't applied
    // to a stopped one.
    EXPECT_EQ(carveFile("TiffFileCheck", file), 8u + 12 * 7 + 6);
    // Makes sure that the third read took place; otherwise the length above would say nothing
    // about stopping.
    EXPECT_TRUE(bCancelScanning);
}

TEST_F(ValidatorTest, AFailedReadOfALaterDirectoryGivesZero)
{
    // At 4096 bytes per sector this offset falls in sector 24 of the file, well past the first 64
    // KB, so that sector can fail while IFD0 stays readable.
    constexpr uint32_t kSecond = 100000;
    B b;
    int ifd0 = b.directory();
    basics(b, ifd0);
    b.strips(ifd0, {1000});
    b.nextOffset(ifd0, kSecond);
    auto file = b.build();
    ByteBuilder second;
    // A directory of 30 bytes written by hand: the count 2, the entries 256 and 257 as single
    // longs of value 1, and a next offset of 0 that ends the chain.
    second.le16(2).le16(256).le16(B::kLong).le32(1).le32(1).le16(257).le16(B::kLong).le32(1).le32(1).le32(0);
    file.resize(kSecond);
    file.insert(file.end(), second.data().begin(), second.data().end());

    InMemoryDevice device;
    // The file starts at sector 8, behind eight empty sectors, which is why 8 is passed as the
    // sector below.
    std::vector<uint8_t> bytes(8 * 4096);
    bytes.insert(bytes.end(), file.begin(), file.end());
    device.add("/dev/vyn-tiff", bytes);
    ScanContext context(4096);
    TiffFileCheck check("/dev/vyn-tiff", context);
    std::array<uint8_t, 25> header{};
    std::copy_n(file.begin(), header.size(), header.begin());
    ASSERT_TRUE(check.isFile(header, 8));
    // The control run: with each sector readable the second directory adds its 30 bytes, so the 0
    // further down can only come from the failed read.
    EXPECT_EQ(check.fileSizeCalculation(header, 8), 8 + 90 + 30 + 1000 + 512u);
    device.failSector("/dev/vyn-tiff", 8 + kSecond / 4096, 4096);
    // The header test still passes since it doesn't touch the failed sector. It is repeated so
    // that the second sum starts from the same state as the first.
    ASSERT_TRUE(check.isFile(header, 8));
    EXPECT_EQ(check.fileSizeCalculation(header, 8), 0u);
}

TEST_F(ValidatorTest, DirectoryCountTellsPentaxTiffFromPentaxRaw)
{
    struct Row {
        int directories;
        bool loop;
        int expected;
    };
    // From three directories on the result is one less than their number, but never more than 3,
    // so 4 and 11 give the same. A loop must end the count too: five looping directories give 3,
    // two give 1, as without the loop.
    for (Row r : {Row{1, false, 1}, Row{2, false, 1}, Row{3, false, 2}, Row{4, false, 3}, Row{11, false, 3},
             Row{2, true, 1}, Row{5, true, 3}}) {
        SCOPED_TRACE(::testing::Message() << r.directories << (r.loop ? " looping" : ""));
        // Even numbers of directories are written little-endian and odd ones big-endian, so both
        // orders are covered without doubling the table.
        B b(r.directories % 2 == 0);
        int last = b.directory();
        basics(b, last);
        int first = last;
        for (int d = 1; d < r.directories; ++d) {
            int next = smallDirectory(b);
            b.chain(last, next);
            last = next;
        }
        if (r.loop)
            b.chain(last, first);
        DiskImage image(0);
        image.put(kFileOffset, b.build());
        ScanContext context(512);
        TiffFileCheck check(image.write(dir, "disk.img"), context);
        EXPECT_EQ(check.pentaxRawTiffFile(image.header(kFileOffset), kFileOffset / 512), r.expected);
    }
}

TEST_F(ValidatorTest, DirectoryCountOfAnArwStopsAtMoreThanAHundredEntries)
{
    B b;
    int ifd0 = b.directory();
    for (uint16_t tag = 0; tag < 101; ++tag)
        b.numbers(ifd0, uint16_t(1000 + tag), B::kLong, {1});
    DiskImage image(0);
    image.put(kFileOffset, b.build());
    ScanContext context(512);
    ReadVolume reader;
    std::string path = image.write(dir, "disk.img");
    ReadWindow window(reader, path, context, kFileOffset / 512);
    // The last argument is the limit on entries. The same directory of 101 entries gives 0 under a
    // limit of 100 and counts as one directory when no limit is set.
    EXPECT_EQ(TiffDirectoryCount::pentaxRawTiffFile(window, image.header(kFileOffset), 100), 0);
    EXPECT_EQ(TiffDirectoryCount::pentaxRawTiffFile(window, image.header(kFileOffset), std::nullopt), 1);
}

TEST(TiffTypesTest, ScalarSizesByType)
{
    // The index is the type number. Type 0 and the types above 12 give 1 here, whereas the plain
    // sum counts eight bytes for an entry of type 13, so the two must not be taken for one rule.
    const uint32_t sizes[] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 1, 1};
    for (uint16_t type = 0; type < std::size(sizes); ++type)
        EXPECT_EQ(TiffFileCheck::scalarDataTypeValue(type), sizes[type]) << type;
    EXPECT_EQ(TiffFileCheck::scalarDataTypeValue(0xFFFF), 1u);
}

TEST(TiffHoldersTest, ADirectoryHolderStartsZeroedAndKeepsItsEntriesInOrder)
{
    Tiff_IFD ifd;
    EXPECT_EQ(ifd.IFD().invalid, 0);
    EXPECT_EQ(ifd.IFD().offset, 0u);
    EXPECT_EQ(ifd.IFD().size, 0u);
    EXPECT_EQ(ifd.IFD().count, 0);
    EXPECT_EQ(ifd.IFD().nextOffset, 0u);
    EXPECT_TRUE(ifd.DEArray().empty());
    for (uint16_t tag : {256, 257, 273}) {
        // A new holder in each turn, so the check for a zero count sees a fresh entry and not the
        // one filled before.
        Tiff_DE entry;
        EXPECT_EQ(entry.DE().count, 0u);
        entry.DE().tag = tag;
        entry.DE().type = 4;
        ifd.addDE(entry);
    }
    // IFD() gives access to the stored record itself, so values can be assigned through it. The
    // size follows the usual formula: 12 × 3 + 6 = 42 bytes for three entries.
    ifd.IFD().count = 3;
    ifd.IFD().size = 12 * 3 + 6;
    // Must stop the test on failure, because the next line reads the third element.
    ASSERT_EQ(ifd.DEArray().size(), 3u);
    EXPECT_EQ(ifd.DEArray()[2].DE().tag, 273);
}

} // namespace
