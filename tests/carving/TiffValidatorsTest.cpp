// The catalogue's TIFF and camera RAW validators over files laid out by hand: the length
// rule's cases, the pre-tests, damaged directories and chains, the SubIFD list's places,
// failed reads and a stop request.
#include "CameraRawValidators.h"
#include "ByteBuilder.h"
#include "CatalogueValidatorRig.h"
#include "RawCameraFiles.h"
#include "TiffBuilder.h"
#include "TiffValidators.h"
#include "Tiff_IFD.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using B = TiffBuilder;
using Answer = CatalogueCodeTable::Answer;
using Bytes = std::vector<uint8_t>;

// The codes that pick the validator in rig.check; each row of the table carries one.
constexpr uint32_t kTiff = 5, kCr2 = 8, kNef = 9, kSony = 10, kMrw = 11, kOrf = 12;
constexpr uint64_t kArea = 2000;
// Counted in sectors, as a failing sector's index within the file is added to it.
constexpr uint64_t kAt = 100;

// A file and the length its rule gives (none: NO).
struct Built {
    // The length may differ from the number of bytes: an MRW row holds just a header, and one Sony
    // row expects a fifth more than its bytes.
    Bytes bytes;
    std::optional<uint64_t> length;
};

struct TiffCase {
    const char* name;
    uint32_t code;
    // A function rather than the bytes, so a file is built when its test runs and not when the
    // table is listed; one row has 4100 directories.
    std::function<Built()> file;
    // The extension a find gives and the bytes the search jumps when not the length.
    std::string extension = "ext";
    // Takes the expected length and gives bytes, which the test then divides into sectors. Left
    // empty, the jump is the length itself.
    std::function<uint64_t(uint64_t length)> jump{};
    // A sector of the file whose reads fail, from the file's bytes.
    std::function<uint64_t(uint32_t s, const Built&)> failingSector{};
};

// gtest prints a failing parameter through this; without it the message would show the raw bytes
// of the struct.
void PrintTo(const TiffCase& c, std::ostream* os)
{
    *os << c.name;
}

Built whole(Bytes b)
{
    // The size is read before the move, as b may be empty afterwards.
    uint64_t n = b.size();
    return {std::move(b), n};
}

Built refused(Bytes b)
{
    return {std::move(b), std::nullopt};
}

// Overwrites in place and lengthens the file, with 0x11 as filler, just when the text would pass
// its end. The NIKO rows need no filler: 1012 + 4 = 1016 lies within plain's 3000-byte strip. Text
// at 1011 refuses the file and at 1012 no longer does, which fixes the last place where the
// pre-test looks.
Bytes withText(Bytes b, size_t at, std::string_view text)
{
    if (b.size() < at + text.size())
        b.resize(at + text.size(), 0x11);
    std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
}

// ImageWidth and ImageLength. A single SHORT fits in the entry's four value bytes, so these
// entries add no data outside the directory.
void size16(B& b, int d)
{
    b.numbers(d, 256, B::kShort, {16});
    b.numbers(d, 257, B::kShort, {16});
}

// One directory and one strip, the file's last bytes.
Bytes plain(bool littleEndian, uint32_t strip = 3000)
{
    B b(littleEndian);
    int d = b.directory();
    size16(b, d);
    b.strips(d, {strip});
    return b.build();
}

// IFD0 with its strip and IFD1 with a thumbnail strip stored after it.
Bytes twoDirectories(bool littleEndian)
{
    B b(littleEndian);
    int d0 = b.directory(), d1 = b.directory();
    size16(b, d0);
    b.strips(d0, {3000});
    // IFD1's 500 bytes end the file, so a walk that stopped at IFD0 would give too short a length.
    b.chain(d0, d1);
    size16(b, d1);
    b.strips(d1, {500});
    return b.build();
}

// A Sony file of one directory whose strip ends it; with a NewSubfileType entry or not.
Bytes sony(bool newSubfile)
{
    B b;
    int d = b.directory();
    if (newSubfile)
        b.numbers(d, 254, B::kLong, {0});
    RawCameraFiles::cameraNames(b, d, "SONY", "DSC-F828");
    b.strips(d, {5000});
    return b.build();
}

// Builds the header alone, without image data, as the expected lengths follow from its fields: 8 +
// dataOffset + the bits of height x width samples, rounded up to a byte. With an offset of 100 and
// one sample of 3 bits that is 8 + 100 + 1 = 109.
Bytes mrwHeader(uint32_t dataOffset, uint8_t bits, uint16_t height, uint16_t width)
{
    ByteBuilder b;
    b.be32(0x004D524D).be32(dataOffset).be32(0x00505244).be32(24).text("21810002");
    b.be16(height).be16(width).be16(height).be16(width).u8(bits).u8(bits).u8('R');
    b.fill(64, 0);
    return b.take();
}

std::vector<TiffCase> tiffCases()
{
    return {
        {"big-endian, one strip", kTiff, [] { return whole(plain(false)); }},
        {"little-endian, one strip", kTiff, [] { return whole(plain(true)); }},
        {"out-of-line data past the strip", kTiff,
            [] {
                B b(false);
                int d = b.directory();
                size16(b, d);
                b.strips(d, {3000});
                // This block is stored after the strip, and 200 bytes don't fit in an entry, so
                // the file ends with tag 700's values. A length taken from strips alone would be
                // 200 bytes or more short.
                int later = b.block(Bytes(200, 0x21));
                b.raw(d, 700, B::kByte, 200, B::offsetOfBlock(later));
                return whole(b.build());
            }},
        {"single SHORT strip values", kTiff,
            [] {
                B b(true);
                int d = b.directory();
                size16(b, d);
                int strip = b.block(Bytes(1500, 0x33));
                // One SHORT offset and one SHORT count sit in the entries themselves. Following
                // either as a pointer would lead to the wrong place.
                b.words(d, 273, B::kShort, {B::offsetOfBlock(strip)});
                b.numbers(d, 279, B::kShort, {1500});
                return whole(b.build());
            }},
        {"two SHORT strip values, the second last", kTiff,
            [] {
                B b(false);
                int d = b.directory();
                size16(b, d);
                int s1 = b.block(Bytes(700, 0x33)), s2 = b.block(Bytes(900, 0x34));
                // Two SHORTs take exactly the four value bytes, so both are still in the entry,
                // and the end of the file comes from the second pair.
                b.words(d, 273, B::kShort, {B::offsetOfBlock(s1), B::offsetOfBlock(s2)});
                b.numbers(d, 279, B::kShort, {700, 900});
                return whole(b.build());
            }},
        {"arrays of strips, SHORT counts", kTiff,
            [] {
                B b(true);
                int d = b.directory();
                size16(b, d);
                // Three SHORT counts take 6 bytes and so move out of the entry; the offsets and
                // the counts must both be read from their arrays.
                b.strips(d, {300, 200, 1000}, B::kShort);
                return whole(b.build());
            }},
        {"arrays of strips, LONG counts", kTiff,
            [] {
                B b(false);
                int d = b.directory();
                size16(b, d);
                // The last strip is the smallest, yet it ends the file: the end follows from
                // offset plus count, not from the largest count.
                b.strips(d, {300, 200, 1000, 50});
                return whole(b.build());
            }},
        {"tiles", kTiff,
            [] {
                B b(true);
                int d = b.directory();
                size16(b, d);
                int t1 = b.block(Bytes(1024, 0x41)), t2 = b.block(Bytes(1024, 0x42));
                // TileOffsets and TileByteCounts in place of strip entries. Two LONGs take 8
                // bytes, so both lists are arrays outside the directory.
                b.words(d, 324, B::kLong, {B::offsetOfBlock(t1), B::offsetOfBlock(t2)});
                b.numbers(d, 325, B::kLong, {1024, 1024});
                return whole(b.build());
            }},
        // As image programs write them: the directory after the image data.
        {"a directory stored after its strip", kTiff,
            [] {
                B b(false);
                // The strip fills bytes 8 to 3007 and the directory starts at 3008. Its four
                // entries make it 2 + 4 x 12 + 4 = 54 bytes long, so the file ends at 3062 and the
                // directory itself must count towards the length.
                b.firstDirectoryAt(8 + 3000);
                int d = b.directory();
                size16(b, d);
                b.raw(d, 273, B::kLong, 1, B::number(8));
                b.raw(d, 279, B::kLong, 1, B::number(3000));
                return whole(b.build());
            }},
        {"a thumbnail directory after IFD0", kTiff, [] { return whole(twoDirectories(true)); }},
        {"data below the data end already reached is not counted", kTiff,
            [] {
                B b(true);
                int d = b.directory();
                size16(b, d);
                b.strips(d, {100});
                int low = b.block(Bytes(50, 0x51)), high = b.block(Bytes(10, 0x52));
                b.raw(d, 700, B::kByte, 10, B::offsetOfBlock(high));
                // Tag 700 has already moved the data end to the end of the high block. This entry
                // starts below that, so its claimed 100000 bytes are left out although they would
                // reach far past the file.
                b.raw(d, 701, B::kByte, 100000, B::offsetOfBlock(low));
                return whole(b.build());
            }},
        {"a directory of 50 entries", kTiff,
            [] {
                B b(true);
                int d = b.directory();
                // Tags 256 to 303 are 48 entries, and the two strip entries make 50, the most that
                // is accepted.
                for (uint16_t tag = 256; tag < 304; ++tag)
                    b.numbers(d, tag, B::kShort, {1});
                b.strips(d, {800});
                return whole(b.build());
            }},
        {"a directory of 51 entries", kTiff,
            [] {
                B b(true);
                int d = b.directory();
                // One tag more than in the case before: 49 + 2 = 51 entries, and the whole file is
                // refused.
                for (uint16_t tag = 256; tag < 305; ++tag)
                    b.numbers(d, tag, B::kShort, {1});
                b.strips(d, {800});
                return refused(b.build());
            }},
        {"an entry of type 13", kTiff,
            [] {
                B b(true);
                int d = b.directory();
                // The type alone is at fault, one past 12, the last that is accepted; the count
                // and the even value would pass.
                b.raw(d, 330, 13, 1, B::number(8));
                b.strips(d, {800});
                return refused(b.build());
            }},
        {"an entry of count 0", kTiff,
            [] {
                B b(false);
                int d = b.directory();
                b.raw(d, 256, B::kShort, 0, B::number(0));
                b.strips(d, {800});
                return refused(b.build());
            }},
        {"SHORT values at an odd offset", kTiff,
            [] {
                B b(true);
                int d = b.directory();
                // Three SHORTs take 6 bytes, so 201 is an offset and must be even. With two SHORTs
                // the field would hold the values and its parity would not matter.
                b.raw(d, 258, B::kShort, 3, B::number(201));
                b.strips(d, {800});
                return refused(b.build());
            }},
        {"an odd IFD0 offset", kTiff, [] { return refused(withText(plain(true), 4, "\x09")); }},
        {"an odd next-directory offset", kTiff,
            [] {
                B b(true);
                int d = b.directory();
                size16(b, d);
                b.strips(d, {800});
                b.nextOffset(d, 1001);
                return refused(b.build());
            }},
        {"no strip and nothing out of line", kTiff,
            [] {
                B b(true);
                // The two inline entries point to no data, so there is no end to measure and the
                // answer is NO rather than the directory's own size.
                size16(b, b.directory());
                return refused(b.build());
            }},
        {"NIKO at offset 1011", kTiff, [] { return refused(withText(plain(true), 1011, "NIKO")); }},
        {"NIKO at offset 1012", kTiff, [] { return whole(withText(plain(true), 1012, "NIKO")); }},
        {"SONY in the first bytes", kTiff, [] { return refused(withText(plain(false), 600, "SONY")); }},
        {"a CR2 header", kTiff, [] { return refused(RawCameraFiles::cr2(true).bytes); }},
        // Chains that point back are walked once.
        {"a next-directory offset back to IFD0", kTiff,
            [] {
                B b(false);
                int d0 = b.directory(), d1 = b.directory();
                size16(b, d0);
                b.strips(d0, {3000});
                b.chain(d0, d1);
                // The loop must neither hang the walk nor spoil the result: IFD1's strip, met
                // before the chain turns back, still sets the length.
                b.chain(d1, d0);
                size16(b, d1);
                b.strips(d1, {500});
                return whole(b.build());
            }},
        {"a next-directory offset to itself", kTiff,
            [] {
                B b(true);
                int d = b.directory();
                size16(b, d);
                b.strips(d, {3000});
                b.chain(d, d);
                return whole(b.build());
            }},
        {"a chain longer than the walk's directories", kTiff,
            [] {
                B b(true);
                std::vector<int> dirs;
                for (int i = 0; i < 4100; ++i)
                    dirs.push_back(b.directory());
                for (int i = 0; i < 4100; ++i) {
                    b.strips(dirs[i], {4});
                    if (i > 0)
                        b.chain(dirs[i - 1], dirs[i]);
                }
                Bytes bytes = b.build();
                // The walk takes 4096 directories, numbers 0 to 4095, so the strip of number 4095
                // ends the found file. The last four strips lie beyond it and are not counted.
                return Built{bytes, uint64_t(b.offsetOfBlockAt(4095)) + 4};
            }},
        {"IFD1 in a sector whose read fails", kTiff,
            [] {
                B b(true);
                int d0 = b.directory(), d1 = b.directory();
                // Pushes IFD1 out of the first read at both sector sizes, as 4 x 4096 = 16384 is
                // less than 20000. IFD0 can then be read while IFD1 fails.
                b.bytes(d0, 700, B::kUndefined, Bytes(20000, 0x61));
                b.strips(d0, {3000});
                b.chain(d0, d1);
                b.strips(d1, {500});
                // A failed read of IFD1 ends the walk but keeps what IFD0 gave. The failing sector
                // is worked back from the length: less 3000 it is the start of IFD0's strip, and
                // the byte before that belongs to IFD1.
                Bytes bytes = b.build();
                // IFD0's strip is the first block, IFD1's the second.
                return Built{bytes, uint64_t(b.offsetOfBlockAt(0)) + 3000};
            },
            "ext", {}, [](uint32_t s, const Built& f) {
                // IFD1 follows IFD0's values, past the 4 sectors read for IFD0.
                return (f.length.value() - 3000 - 1) / s;
            }},

        {"CR2, little-endian", kCr2, [] { return whole(RawCameraFiles::cr2(true).bytes); }},
        {"CR2, big-endian", kCr2, [] { return whole(RawCameraFiles::cr2(false).bytes); }},
        {"CR2 validator given a plain TIFF", kCr2, [] { return refused(plain(true)); }},

        {"NEF, raw data in a SubIFD", kNef, [] { return whole(RawCameraFiles::nef(true).bytes); }},
        {"NEF, big-endian", kNef, [] { return whole(RawCameraFiles::nef(false).bytes); }},
        {"NEF validator given a TIFF without NIKO", kNef, [] { return refused(plain(false)); }},
        {"NEF whose SubIFD points back to IFD0", kNef,
            [] {
                B b(false);
                int d0 = b.directory(), sub = b.directory();
                RawCameraFiles::cameraNames(b, d0, "NIKON CORPORATION", "NIKON D70");
                b.strips(d0, {500});
                b.subDirectories(d0, {sub});
                b.strips(sub, {4000});
                // The walk comes back to IFD0 through the SubIFD, and the SubIFD's own strip must
                // still set the length.
                b.chain(sub, d0);
                return whole(b.build());
            }},
        // Of 40 SubIFDs the first 32 are walked; the later ones' strips lie further on.
        {"NEF of 40 SubIFDs", kNef,
            [] {
                B b(true);
                int d0 = b.directory();
                std::vector<int> subs;
                for (int i = 0; i < 40; ++i)
                    subs.push_back(b.directory());
                RawCameraFiles::cameraNames(b, d0, "NIKON CORPORATION", "NIKON D1");
                b.strips(d0, {100});
                b.subDirectories(d0, subs);
                for (int sub : subs)
                    b.strips(sub, {100});
                Bytes bytes = b.build();
                // Block 0 is IFD0's strip and SubIFD i, counted from 0, has block i + 1. The 32nd
                // SubIFD is i = 31, so its strip is block 32.
                return Built{bytes, uint64_t(b.offsetOfBlockAt(32)) + 100};
            }},

        {"SONY with a NewSubfileType entry", kSony, [] { return whole(RawCameraFiles::sr2().bytes); }, "sr2"},
        {"SONY without one", kSony,
            [] {
                Bytes b = sony(false);
                // Without the entry the size is an estimate, a fifth above the end that was
                // measured: 5000 bytes would give 6000. The jump takes the fifth off again, so the
                // search does not pass over what may follow the measured data.
                return Built{b, b.size() * 12 / 10};
            },
            "srf", [](uint64_t length) { return length * 10 / 12; }},
        {"SONY validator given a TIFF without SONY", kSony, [] { return refused(plain(true)); }},

        {"ORF", kOrf, [] { return whole(RawCameraFiles::orf(true, "RO", false).bytes); }},
        // Read little-endian, a big-endian file's IFD0 lies far past the area.
        {"ORF validator given a big-endian TIFF", kOrf, [] { return refused(plain(false)); }},

        {"MRW of a 3000 x 2000 sensor at 16 bits", kMrw,
            [] {
                // 3000 x 2000 samples of 2 bytes are 12,000,000, which with 8 + 8192 gives
                // 12,008,200. The size comes from the header and is not cut to the searched area,
                // which ends long before.
                return Built{mrwHeader(0x2000, 16, 2000, 3000), 8 + 8192 + 12000000};
            }},
        {"MRW of packed 12-bit data", kMrw, [] { return whole(RawCameraFiles::mrw(100, 150, 'Y').bytes); }},
        {"MRW whose bits end inside a byte", kMrw, [] { return Built{mrwHeader(100, 3, 1, 1), 8 + 100 + 1}; }},
        {"MRW of a sensor whose bits pass 32 bits", kMrw,
            [] {
                // 65535 x 65535 still fits in 32 bits, but 255 times that does not. The ull makes
                // the whole product 64 bits wide: 1,095,183,237,375 bits, or 136,897,904,672 bytes
                // after rounding up.
                return Built{mrwHeader(0, 255, 65535, 65535), 8 + (255ull * 65535 * 65535 + 7) / 8};
            }},
    };
}

class TiffValidatorTest : public ::testing::TestWithParam<std::tuple<TiffCase, uint32_t>> {};

TEST_P(TiffValidatorTest, SizesTheFileByItsRule)
{
    const auto& [c, s] = GetParam();
    Built file = c.file();
    CatalogueValidatorRig rig(s, kArea, 64);
    rig.put(kArea, Bytes(8 * s, 0x2C));
    rig.put(kAt, file.bytes);
    // Asked first because calling an empty std::function throws, and nearly every row leaves it
    // empty.
    if (c.failingSector)
        rig.failSector(kAt + c.failingSector(s, file));

    auto checked = rig.check(c.code, kAt);
    // A refused file has no size, jump or extension to compare, so the test ends with the answer.
    if (!file.length) {
        EXPECT_EQ(checked.answer, Answer::No);
        return;
    }
    ASSERT_EQ(checked.answer, Answer::Yes);
    EXPECT_EQ(checked.foundSize, *file.length) << file.bytes.size() << "-byte file";
    // An MRW find gives its size but no jump, so its skipSize must be 0.
    bool jumps = c.code != kMrw;
    EXPECT_EQ(checked.skipFileSize, jumps);
    uint64_t jump = c.jump ? c.jump(*file.length) : *file.length;
    // The jump is in whole sectors, rounded down: 3062 bytes are 5 sectors of 512 and none of
    // 4096.
    EXPECT_EQ(checked.skipSize, jumps ? jump / s : 0);
    EXPECT_EQ(checked.extension, c.extension);
}

INSTANTIATE_TEST_SUITE_P(Files, TiffValidatorTest,
    ::testing::Combine(::testing::ValuesIn(tiffCases()), ::testing::Values(512u, 4096u)), [](const auto& info) {
        // gtest needs each name to be unique, so the sector size joins the row's name, and two
        // rows must not share one.
        return caseName(std::get<0>(info.param).name, std::get<1>(info.param));
    });

TEST(TiffValidatorsTest, AStopRequestBeforeTheFirstDirectoryIsSizedAnswersNo)
{
    CatalogueValidatorRig rig(512, 400);
    rig.put(10, twoDirectories(true));
    // The flag is set after the first read already, so the check meets it before it has a size.
    // The same bytes without a stop are accepted in the table's thumbnail row.
    rig.device().setAfterRead([&](int) { rig.volume().stopTreeThread = true; });
    EXPECT_EQ(rig.check(kTiff, 10).answer, Answer::No);
}

TEST(TiffValidatorsTest, EntryTestsFollowTypeCountAndOffsetParity)
{
    struct EntryCase {
        uint16_t type;
        uint32_t count;
        uint32_t value;
        bool passes;
    };
    // An odd value is refused only when it is an offset, and only for types 3, 4, 8 and 9. Two
    // SHORTs (4 bytes) pass with 7 and three (6 bytes) do not, while types 5 and 11 pass with 7
    // although their 8 bytes lie elsewhere.
    const EntryCase cases[] = {
        {1, 1, 7, true}, {0, 1, 8, false}, {12, 1, 8, true}, {13, 1, 8, false}, {3, 0, 8, false},
        {3, 2, 7, true}, {3, 3, 7, false}, {8, 3, 7, false}, {8, 3, 8, true}, {4, 1, 7, true},
        {4, 2, 7, false}, {9, 2, 7, false}, {5, 1, 7, true}, {11, 2, 7, true},
    };
    for (const EntryCase& c : cases) {
        Tiff_DE e;
        e.DE() = {256, c.type, c.count, c.value};
        EXPECT_EQ(TiffValidators::checkTIFF_DE(e), c.passes) << c.type << " " << c.count << " " << c.value;
    }

    // The CR2 test leaves out the two offset parities.
    Tiff_IFD ifd;
    // One entry makes a directory of 2 + 12 + 4 = 18 bytes, so the size is right; 9 and 11 are the
    // two odd offsets.
    ifd.IFD() = {0, 9, 18, 1, 11};
    Tiff_DE e;
    e.DE() = {256, 3, 1, 16};
    ifd.addDE(e);
    EXPECT_FALSE(TiffValidators::checkTIFF_IFD(ifd));
    EXPECT_FALSE(CameraRawValidators::checkNEF_IFD(ifd));
    EXPECT_TRUE(CameraRawValidators::checkCR2_IFD(ifd));
    // One byte off what a single entry needs, which the CR2 test refuses as well.
    ifd.IFD().size = 17;
    EXPECT_FALSE(CameraRawValidators::checkCR2_IFD(ifd));
}

} // namespace
