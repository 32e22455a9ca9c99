// The catalogue's MPEG validators over streams laid out by hand: program streams of packs,
// video elementary streams and transport streams of 192-byte packets, with their ends,
// damage, the area's end, failed reads, the record of measured packs and a stop request.
#include "ByteBuilder.h"
#include "CatalogueValidatorRig.h"
#include "MediaFiles.h"
#include "MpegValidators.h"
#include "Sig.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using Answer = CatalogueCodeTable::Answer;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMpg = 19, kMts = 31;
constexpr uint64_t kArea = 2000;
constexpr uint64_t kAt = 100;
constexpr uint64_t kVolumeStart = 64;

// Packs of these lengths, each a pack header and busy bytes, then the program end code
// when endCode.
Bytes packs(const std::vector<size_t>& lengths, bool endCode = true)
{
    ByteBuilder b;
    for (size_t i = 0; i < lengths.size(); ++i)
        b.be32(0x000001BA).busy(lengths[i] - 4, uint32_t(i + 3));
    if (endCode)
        b.be32(0x000001B9);
    return b.take();
}

// The picture start codes of MediaFiles::mpegVideo: after a 12-byte sequence header and an
// 8-byte group, one every 4 + pictureBytes.
uint64_t lastPicture(size_t pictures, size_t pictureBytes)
{
    return 20 + (pictures - 1) * (4 + pictureBytes);
}

Bytes withoutEndCode(Bytes b)
{
    b.resize(b.size() - 4);
    return b;
}

// count packets of 192 bytes: a 4-byte time stamp and a 188-byte packet of the sync byte
// and busy bytes; the packet at broken has no sync byte.
Bytes transport(size_t count, std::optional<size_t> broken = std::nullopt)
{
    ByteBuilder b;
    for (size_t i = 0; i < count; ++i)
        b.be32(uint32_t(0x01020304 + i)).u8(i == broken ? 0x46 : 0x47).be16(0x4100).u8(0x10).busy(184, uint32_t(i));
    return b.take();
}

struct MpegCase {
    const char* name;
    uint32_t code;
    std::function<Bytes(uint32_t s)> file;
    // The length expected; none: NO.
    std::function<std::optional<uint64_t>(uint32_t s, const Bytes& file)> length;
    // The area's sectors (none: kArea) and where the file lies.
    std::function<uint64_t(uint32_t s)> areaSectors{};
    uint64_t atBlock = kAt;
};

void PrintTo(const MpegCase& c, std::ostream* os)
{
    *os << c.name;
}

auto wholeFile()
{
    return [](uint32_t, const Bytes& f) -> std::optional<uint64_t> { return f.size(); };
}

auto bytes(uint64_t n)
{
    return [n](uint32_t, const Bytes&) -> std::optional<uint64_t> { return n; };
}

auto refused()
{
    return [](uint32_t, const Bytes&) -> std::optional<uint64_t> { return std::nullopt; };
}

std::vector<MpegCase> mpegCases()
{
    return {
        {"packs of 2048 and the end code after them", kMpg, [](uint32_t) { return packs(std::vector<size_t>(10, 2048)); },
            wholeFile()},
        {"the end code in the last pack's last bytes", kMpg,
            [](uint32_t) {
                Bytes b = packs(std::vector<size_t>(6, 2048), false);
                b[b.size() - 1] = 0xB9, b[b.size() - 2] = 1, b[b.size() - 3] = 0, b[b.size() - 4] = 0;
                return b;
            },
            wholeFile()},
        // Every pack is taken to have the first one's length: the walk ends at the first
        // multiple of it that holds no pack header.
        {"a fourth pack of another length", kMpg, [](uint32_t) { return packs({2048, 2048, 2048, 1000, 2048, 2048}); },
            bytes(4 * 2048)},
        {"packs running to the area's end", kMpg, [](uint32_t) { return packs(std::vector<size_t>(40, 2048), false); },
            [](uint32_t s, const Bytes&) -> std::optional<uint64_t> { return 12 * s / 2048 * 2048; },
            [](uint32_t) { return kAt + 12; }},
        {"a second pack header at 63 sectors", kMpg,
            [](uint32_t s) { return packs({63 * size_t(s), 2048}); }, refused()},
        {"a second pack header just below 63 sectors", kMpg,
            [](uint32_t s) { return packs({63 * size_t(s) - 4, 63 * size_t(s) - 4}); }, wholeFile()},
        {"neither a pack nor a sequence header", kMpg,
            [](uint32_t) {
                Bytes b = packs({2048, 2048});
                b[3] = 0xBB;
                return b;
            },
            bytes(0)},

        {"a video stream shorter than 10241 bytes", kMpg,
            [](uint32_t) { return MediaFiles::mpegVideo(64, 48, 3, 1000); }, bytes(0)},
        {"a video stream, its end code and zeros", kMpg,
            [](uint32_t) { return MediaFiles::mpegVideo(64, 48, 12, 1000); }, wholeFile()},
        {"a video stream without its end code", kMpg,
            [](uint32_t) { return withoutEndCode(MediaFiles::mpegVideo(64, 48, 12, 1000)); },
            bytes(lastPicture(12, 1000) + 8)},
        // The gap a 4095 x 4095 picture allows reaches past the area: no length.
        {"a video stream running to the area's end", kMpg,
            [](uint32_t) { return withoutEndCode(MediaFiles::mpegVideo(4095, 4095, 12, 1000)); }, bytes(0)},
        // The new header's start code is counted in: the rule's length is the last start
        // code's end.
        {"a video stream before another on a sector boundary", kMpg,
            [](uint32_t) {
                Bytes first = MediaFiles::mpegVideo(64, 48, 14, 1000);
                first.resize(16384, 0x5A);
                Bytes second = MediaFiles::mpegVideo(64, 48, 12, 1000);
                first.insert(first.end(), second.begin(), second.end());
                return first;
            },
            bytes(16384 + 4)},

        {"ten packets", kMts, [](uint32_t) { return transport(10); }, wholeFile()},
        {"a packet without its sync byte after nine", kMts, [](uint32_t) { return transport(20, 9); },
            bytes(9 * 192)},
        {"a first packet without its sync byte", kMts, [](uint32_t) { return transport(20, 0); }, bytes(0)},
        {"packets running to the area's end", kMts, [](uint32_t s) { return transport(3 * s / 192 + 5); },
            [](uint32_t s, const Bytes&) -> std::optional<uint64_t> { return 3 * s / 192 * 192; },
            [](uint32_t) { return kAt + 3; }},
    };
}

class MpegValidatorTest : public ::testing::TestWithParam<std::tuple<MpegCase, uint32_t>> {};

TEST_P(MpegValidatorTest, SizesTheStreamByItsRule)
{
    const auto& [c, s] = GetParam();
    Bytes file = c.file(s);
    uint64_t area = c.areaSectors ? c.areaSectors(s) : kArea;
    CatalogueValidatorRig rig(s, area, kVolumeStart);
    rig.put(c.atBlock, file);
    // A read past the area would fail, and give a length.
    rig.failSector(area);

    auto expected = c.length(s, file);
    auto checked = rig.check(c.code, c.atBlock);
    if (!expected) {
        EXPECT_EQ(checked.answer, Answer::No);
        return;
    }
    ASSERT_EQ(checked.answer, Answer::Yes);
    EXPECT_EQ(checked.foundSize, *expected) << file.size() << "-byte file";
    EXPECT_TRUE(checked.skipFileSize);
    EXPECT_EQ(checked.skipSize, checked.foundSize / s);
}

INSTANTIATE_TEST_SUITE_P(Streams, MpegValidatorTest,
    ::testing::Combine(::testing::ValuesIn(mpegCases()), ::testing::Values(512u, 4096u)), [](const auto& info) {
        return caseName(std::get<0>(info.param).name, std::get<1>(info.param));
    });

std::vector<uint64_t> listed(Volume& v)
{
    std::vector<uint64_t> sectors;
    for (size_t i = 0; i < v.mpgDoneArray->count(); ++i)
        sectors.push_back(v.mpgDoneArray->objectAtIndex(i).number().uint64Value());
    return sectors;
}

TEST(MpegValidatorsTest, MeasuredPacksOnSectorBoundariesAreListedAndRefusedLater)
{
    for (uint32_t s : {512u, 4096u}) {
        SCOPED_TRACE(s);
        CatalogueValidatorRig rig(s, kArea, kVolumeStart);
        rig.put(kAt, packs(std::vector<size_t>(8, 2048)));
        ASSERT_EQ(rig.check(kMpg, kAt).answer, Answer::Yes);

        // Device sectors of the packs after the first that begin a sector.
        std::vector<uint64_t> expected;
        for (uint64_t p = 2048; p < 8 * 2048; p += 2048)
            if (p % s == 0)
                expected.push_back(kVolumeStart + kAt + p / s);
        EXPECT_EQ(listed(rig.volume()), expected);
        EXPECT_EQ(rig.check(kMpg, kAt + 4096 / s).answer, Answer::No);
        // The first pack is not listed: the same hit is measured again, and adds nothing.
        EXPECT_EQ(rig.check(kMpg, kAt).answer, Answer::Yes);
        EXPECT_EQ(listed(rig.volume()), expected);
    }
}

TEST(MpegValidatorsTest, SectorsListedBeforeAResumedSearchAreRefused)
{
    CatalogueValidatorRig rig(512, kArea, kVolumeStart);
    rig.put(kAt, packs(std::vector<size_t>(8, 2048)));
    rig.volume().mpgDoneArray->addObject(Value::unsignedInteger(kVolumeStart + kAt));
    EXPECT_EQ(rig.check(kMpg, kAt).answer, Answer::No);
    EXPECT_EQ(rig.device().reads(), 0);
}

TEST(MpegValidatorsTest, AFailedReadEndsTheWalkAtTheLengthReached)
{
    for (uint32_t s : {512u, 4096u}) {
        SCOPED_TRACE(s);
        CatalogueValidatorRig rig(s, 4000, kVolumeStart);
        rig.put(kAt, packs(std::vector<size_t>(200 * s / 2048, 2048)));
        rig.put(kAt + 400, transport(200 * s / 192));
        rig.failSector(kAt + 150);
        rig.failSector(kAt + 400 + 100);

        // Up to a pack or packet whose window holds the failing sector.
        auto mpg = rig.check(kMpg, kAt);
        ASSERT_EQ(mpg.answer, Answer::Yes);
        EXPECT_LE(mpg.foundSize, 150u * s);
        EXPECT_GT(mpg.foundSize, (150u - 64) * s);
        auto mts = rig.check(kMts, kAt + 400);
        ASSERT_EQ(mts.answer, Answer::Yes);
        EXPECT_LE(mts.foundSize, 100u * s);
        EXPECT_GT(mts.foundSize, (100u - 64) * s);
    }
}

TEST(MpegValidatorsTest, AStopRequestEndsTheWalkWithinOneStep)
{
    CatalogueValidatorRig rig(512, 4000);
    rig.put(10, transport(5000));
    rig.put(2000, packs(std::vector<size_t>(500, 2048)));
    rig.device().setAfterRead([&](int) { rig.volume().stopTreeThread = true; });
    auto mts = rig.check(kMts, 10);
    EXPECT_EQ(mts.answer, Answer::Yes);
    EXPECT_EQ(mts.foundSize, 192u);
    EXPECT_EQ(rig.device().reads(), 1);

    rig.volume().stopTreeThread = false;
    auto mpg = rig.check(kMpg, 2000);
    EXPECT_EQ(mpg.answer, Answer::Yes);
    EXPECT_EQ(mpg.foundSize, 2048u);
    EXPECT_EQ(rig.device().reads(), 2);
}

} // namespace
