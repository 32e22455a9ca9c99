// The still-image validators over hand-built files whose parts lie where each rule looks:
// window edges, the search's end, the area's end, damaged fields and failed reads.
#include "CatalogueValidatorRig.h"
#include "ImageValidators.h"
#include "StillImageFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using S = StillImageFiles;
using Answer = CatalogueCodeTable::Answer;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kArea = 2000;
constexpr uint64_t kAt = 100;

struct ImageCase {
    const char* name;
    uint32_t code;
    // The file, the length expected (none: NO) and whether the search jumps over it, at a
    // sector size.
    std::function<Bytes(uint32_t s)> file;
    std::function<std::optional<uint64_t>(uint32_t s, const Bytes& file)> length;
    bool skipFileSize = false;
    // Where the file lies and where the area ends (none: kArea).
    uint64_t atBlock = kAt;
    std::function<uint64_t(uint32_t s, const Bytes& file)> areaSectors{};
    // A sector of the file whose reads fail.
    std::function<uint64_t(uint32_t s)> failingSector{};
    // How far from the length expected the length found may lie.
    uint64_t tolerance = 0;
};

void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

auto wholeFile()
{
    return [](uint32_t, const Bytes& f) -> std::optional<uint64_t> { return f.size(); };
}

auto refused()
{
    return [](uint32_t, const Bytes&) -> std::optional<uint64_t> { return std::nullopt; };
}

auto bytes(uint64_t n)
{
    return [n](uint32_t, const Bytes&) -> std::optional<uint64_t> { return n; };
}

auto sectors(uint64_t n)
{
    return [n](uint32_t s, const Bytes&) -> std::optional<uint64_t> { return n * s; };
}

// A JPEG of 400 × 300: an estimate of 180,000 bytes, in whole sectors.
uint64_t estimate(uint32_t s)
{
    return 180000 / s;
}

// The first sector past the end search of a 400 × 300 JPEG whose data begins in sector 0.
uint64_t searchEnd(uint32_t s)
{
    return estimate(s) * 3 / 4 + 63;
}

Bytes withByte(Bytes b, size_t at, uint8_t v)
{
    b[at] = v;
    return b;
}

Bytes withBE32(Bytes b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
    return b;
}

Bytes withLE32(Bytes b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
    return b;
}

// A frame of another kind than baseline: the walk ends at the scan's first byte of data.
Bytes noBaselineFrame(Bytes b)
{
    b[90] = 0xC1;
    return b;
}

Bytes pngBody()
{
    return S::png({{"gAMA", 4}, {"IDAT", 3000}, {"IDAT", 900}, {"tEXt", 20}});
}

// Where the second IDAT chunk of pngBody begins.
constexpr size_t kPngSecondIdat = 33 + 16 + 3012;

std::vector<ImageCase> imageCases()
{
    const size_t data = S::kJpegScanData;
    return {
        {"jpeg end in the first window", kJpg, [](uint32_t) { return S::jpeg(1000, 400, 300); }, wholeFile(), true},
        {"jpeg end in the 63rd sector", kJpg, [=](uint32_t s) { return S::jpeg(63 * s - 2 - data, 400, 300); },
            wholeFile(), true},
        {"jpeg end across the window's edge", kJpg, [=](uint32_t s) { return S::jpeg(63 * s - 1 - data, 400, 300); },
            wholeFile(), true},
        {"jpeg end in the next window", kJpg, [=](uint32_t s) { return S::jpeg(63 * s - data, 400, 300); }, wholeFile(),
            true},
        {"jpeg end in the search's last window", kJpg,
            [=](uint32_t s) { return S::jpeg((searchEnd(s) - 1) * s - data, 400, 300); }, wholeFile(), true},
        {"jpeg end past the search", kJpg, [=](uint32_t s) { return S::jpeg((searchEnd(s) + 70) * s, 400, 300); },
            [](uint32_t s, const Bytes&) -> std::optional<uint64_t> { return estimate(s) * s; }},
        // A frame that is not baseline leaves the size 0: the search covers 63 sectors.
        {"jpeg without a baseline frame, end in 63 sectors", kJpg,
            [=](uint32_t s) { return noBaselineFrame(S::jpeg(63 * s - 2 - data, 400, 300)); }, wholeFile(), true},
        {"jpeg without a baseline frame, end past 63 sectors", kJpg,
            [=](uint32_t s) { return noBaselineFrame(S::jpeg(63 * s - data, 400, 300)); }, bytes(0)},
        {"jpeg near the area's end", kJpg, [](uint32_t) { return S::jpeg(1000, 400, 300); }, sectors(9), false,
            kArea - 10},
        {"jpeg whose end search fails a read", kJpg, [](uint32_t s) { return S::jpeg(100 * s, 400, 300); }, sectors(63),
            false, kAt, {}, [](uint32_t) { return 80; }},
        {"jpeg whose walk runs past the area", kJpg,
            [](uint32_t) { return withBE32(S::jpeg(10, 400, 300), 2, 0xFFE0FFF0); }, sectors(2), false, kArea - 2},
        {"jpeg with byte 2 not FF and byte 3 zero", kJpg,
            [](uint32_t) { return withByte(withByte(S::jpeg(100, 64, 64), 2, 0x12), 3, 0x00); }, refused()},
        {"jpeg segment not followed by a marker", kJpg,
            [](uint32_t) { return withByte(S::jpeg(100, 64, 64), 20, 0x12); }, refused()},

        {"bmp", kBmp, [](uint32_t) { return S::bmp(4, 4); }, bytes(102)},
        {"bmp size field taken as it stands", kBmp, [](uint32_t) { return withLE32(S::bmp(4, 4), 2, 0xFFFFFFFF); },
            bytes(0xFFFFFFFF)},
        {"bmp size field 0", kBmp, [](uint32_t) { return withLE32(S::bmp(4, 4), 2, 0); }, bytes(0)},
        {"bmp reserved field not 0", kBmp, [](uint32_t) { return withLE32(S::bmp(4, 4), 6, 1 << 24); }, refused()},

        {"icns of 10,000,000", kIcns, [](uint32_t) { return S::icns(10000000); }, bytes(10000000)},
        {"icns of 10,000,001", kIcns, [](uint32_t) { return S::icns(10000001); }, refused()},

        {"gif trailer after the last image", kGif, [](uint32_t) { return S::gif(200, 3); }, wholeFile(), true},
        {"gif across sector ends", kGif, [](uint32_t s) { return S::gif(250, s / 40); }, wholeFile(), true},
        {"gif trailer at the area's end", kGif, [](uint32_t) { return S::gif(200, 3); }, wholeFile(), true, kArea - 2,
            [](uint32_t s, const Bytes& f) { return kArea - 2 + (f.size() + s - 1) / s; }},
        // Zero padding of more than 2048 bytes is no GIF's: the walk ends at the 2049th zero.
        {"gif over zeroed space", kGif, [](uint32_t) { return S::gif(200, 3, false); },
            [](uint32_t, const Bytes& f) -> std::optional<uint64_t> { return f.size() + 2048; }, true},
        {"gif cut by the area's end", kGif, [](uint32_t s) { return S::gif(200, s / 20, false); }, sectors(1), true,
            kArea - 1},
        // The walk ends at the first sub-block it cannot read, in or just before that sector.
        {"gif whose walk fails a read", kGif, [](uint32_t s) { return S::gif(250, 3 * s / 40); }, sectors(2), true, kAt,
            {}, [](uint32_t) { return 2; }, 260},

        {"png", kPng, [](uint32_t) { return pngBody(); }, wholeFile(), true},
        {"png followed by another", kPng,
            [](uint32_t) {
                Bytes b = pngBody();
                Bytes second = S::png({{"IDAT", 500}});
                b.insert(b.end(), second.begin(), second.end());
                return b;
            },
            bytes(pngBody().size()), true},
        {"png of bit depth 6", kPng,
            [](uint32_t) {
                return S::png({{"IDAT", 10}}, 6);
            },
            wholeFile(), true},
        {"png of bit depth 3", kPng,
            [](uint32_t) {
                return S::png({{"IDAT", 10}}, 3);
            },
            refused()},
        {"png of colour type 1", kPng,
            [](uint32_t) {
                return S::png({{"IDAT", 10}}, 8, 1);
            },
            refused()},
        {"png of colour type 5", kPng,
            [](uint32_t) {
                return S::png({{"IDAT", 10}}, 8, 5);
            },
            refused()},
        {"png of width 0", kPng, [](uint32_t) { return withBE32(pngBody(), 16, 0); }, refused()},
        {"png of height with bit 31", kPng, [](uint32_t) { return withBE32(pngBody(), 20, 0x80000030); }, refused()},
        {"png interlace 2", kPng, [](uint32_t) { return withByte(pngBody(), 28, 2); }, refused()},
        {"png chunk length with bit 31", kPng, [](uint32_t) { return withBE32(pngBody(), kPngSecondIdat, 0x80000384); },
            bytes(kPngSecondIdat), true},
        {"png chunk type not letters", kPng, [](uint32_t) { return withByte(pngBody(), kPngSecondIdat + 5, '4'); },
            bytes(kPngSecondIdat), true},
        // In 32 bits the next chunk's position would wrap; it passes the area's end instead.
        {"png chunk length that wraps", kPng, [](uint32_t) { return withBE32(pngBody(), kPngSecondIdat, 0x7FFFFFF8); },
            [](uint32_t s, const Bytes&) -> std::optional<uint64_t> { return (kArea - kAt) * s; }, true},
        {"png cut by the area's end", kPng,
            [](uint32_t) {
                return S::png({{"IDAT", 9000}});
            },
            sectors(1), true, kArea - 1},
        {"png whose walk fails a read", kPng,
            [](uint32_t) {
                return S::png({{"IDAT", 9000}, {"IDAT", 900}});
            },
            bytes(33 + 9012), true, kAt, {}, [](uint32_t s) { return (33 + 9012) / s; }},
    };
}

class ImageValidatorTest : public ::testing::TestWithParam<std::tuple<ImageCase, uint32_t>> {};

TEST_P(ImageValidatorTest, SizesTheFileByItsRule)
{
    const auto& [c, s] = GetParam();
    Bytes file = c.file(s);
    uint64_t area = c.areaSectors ? c.areaSectors(s, file) : kArea;
    CatalogueValidatorRig rig(s, area, 64);
    // Bytes past the area are not the file's: a walk that read them would go on.
    rig.put(area, Bytes(8 * s, 0x2C));
    rig.put(c.atBlock, file);
    if (c.failingSector)
        rig.failSector(c.atBlock + c.failingSector(s));

    auto expected = c.length(s, file);
    auto checked = rig.check(c.code, c.atBlock);
    if (!expected) {
        EXPECT_EQ(checked.answer, Answer::No);
        return;
    }
    ASSERT_EQ(checked.answer, Answer::Yes);
    EXPECT_LE(checked.foundSize, *expected + c.tolerance) << file.size() << "-byte file";
    EXPECT_GE(checked.foundSize + c.tolerance, *expected) << file.size() << "-byte file";
    EXPECT_EQ(checked.skipFileSize, c.skipFileSize);
    EXPECT_EQ(checked.skipSize, c.skipFileSize ? checked.foundSize / s : 0);
    EXPECT_EQ(checked.extension, "ext");
}

INSTANTIATE_TEST_SUITE_P(Files, ImageValidatorTest,
    ::testing::Combine(::testing::ValuesIn(imageCases()), ::testing::Values(512u, 4096u)),
    [](const auto& info) { return caseName(std::get<0>(info.param).name, std::get<1>(info.param)); });

TEST(ImageValidatorsTest, AStopRequestEndsTheWalkWithinOneStep)
{
    for (uint32_t s : {512u, 4096u}) {
        SCOPED_TRACE(s);
        CatalogueValidatorRig rig(s, 4000);
        Bytes gif = S::gif(250, s);
        rig.put(10, gif);
        rig.device().setAfterRead([&](int reads) {
            if (reads == 2)
                rig.volume().stopTreeThread = true;
        });
        auto checked = rig.check(kGif, 10);
        EXPECT_EQ(checked.answer, Answer::Yes);
        EXPECT_EQ(rig.device().reads(), 2);
        // Walked past the first window's sectors, and no further than the second window's.
        EXPECT_GT(checked.foundSize, 1u * s);
        EXPECT_LE(checked.foundSize, 4u * s);
        EXPECT_TRUE(checked.skipFileSize);

        // Stopped at the first segment, the JPEG has no frame, so no estimate, and the end
        // search reads nothing.
        CatalogueValidatorRig jpeg(s, 4000);
        jpeg.put(10, S::jpeg(1000, 400, 300));
        jpeg.device().setAfterRead([&](int) { jpeg.volume().stopTreeThread = true; });
        checked = jpeg.check(kJpg, 10);
        EXPECT_EQ(checked.answer, Answer::Yes);
        EXPECT_EQ(checked.foundSize, 0u);
        EXPECT_EQ(jpeg.device().reads(), 1);
        EXPECT_FALSE(checked.skipFileSize);
    }
}

TEST(ImageValidatorsTest, ChunksOfLettersWithLengthsBelowBit31Pass)
{
    auto chunk = [](uint32_t length, const char* type) {
        std::array<uint8_t, 8> c{uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
        std::copy(type, type + 4, c.begin() + 4);
        return c;
    };
    EXPECT_TRUE(ImageValidators::checkPNG_Chunk(chunk(0x7FFFFFFF, "zTXt")));
    EXPECT_TRUE(ImageValidators::checkPNG_Chunk(chunk(0, "ABCZ")));
    EXPECT_FALSE(ImageValidators::checkPNG_Chunk(chunk(0x80000000, "IDAT")));
    EXPECT_FALSE(ImageValidators::checkPNG_Chunk(chunk(10, "ID@T")));
    EXPECT_FALSE(ImageValidators::checkPNG_Chunk(chunk(10, "IDA[")));
    EXPECT_FALSE(ImageValidators::checkPNG_Chunk(chunk(10, "IDA`")));
    EXPECT_FALSE(ImageValidators::checkPNG_Chunk(chunk(10, "IDA{")));
}

} // namespace
