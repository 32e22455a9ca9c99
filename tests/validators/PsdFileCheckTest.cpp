#include "ByteBuilder.h"
#include "StillImageFiles.h"
#include "ValidatorTest.h"

namespace {

struct PsdShape {
    uint32_t height = 10;
    uint32_t width = 10;
    uint16_t depth = 8;
    uint16_t mode = 3;
    uint32_t colourModeLength = 0;
    uint32_t resourcesLength = 0;
    int layerCount = -1; // -1: an empty layer section
};

// The header and its three sections; the image data starts at the returned size.
ByteBuilder psdHead(const PsdShape& s)
{
    ByteBuilder b;
    b.text("8BPS").be16(1).fill(6, 0).be16(3).be32(s.height).be32(s.width).be16(s.depth).be16(s.mode);
    b.be32(s.colourModeLength).busy(std::min<uint32_t>(s.colourModeLength, 1 << 20));
    b.be32(s.resourcesLength).busy(std::min<uint32_t>(s.resourcesLength, 1 << 20));
    if (s.layerCount < 0)
        b.be32(0);
    else
        b.be32(8).be32(2).be16(uint16_t(s.layerCount)).be16(0);
    return b;
}

std::vector<uint8_t> psdWithData(const PsdShape& s, size_t dataBytes)
{
    return psdHead(s).busy(dataBytes).take();
}

TEST_F(ValidatorTest, PsdHeaderNeedsSignatureVersionOneAndZeroReservedBytes)
{
    auto file = StillImageFiles::psd(4, 4);
    EXPECT_TRUE(carveFile("PsdFileCheck", file));
    for (size_t at : {0u, 3u, 5u, 6u, 8u, 11u}) {
        auto bad = file;
        bad[at] ^= 0x02;
        EXPECT_FALSE(carveFile("PsdFileCheck", bad)) << at;
    }
}

TEST_F(ValidatorTest, PsdImageDataIsScannedToTheEstimateOfItsLayers)
{
    // 10 x 10 RGB at 8 bits: an estimate of 300.25 bytes a layer. The data starts at 46
    // with a layer section, at 38 without; the scan steps 4 bytes at a time.
    struct {
        const char* name;
        PsdShape shape;
        uint64_t length;
    } cases[] = {
        {"one layer", {.layerCount = 1}, 302 + 512},
        {"two layers", {.layerCount = 2}, 602 + 512},
        {"a hundred layers", {.layerCount = 100}, 30026 + 512},
        {"a layer count of 0 counts as one", {.layerCount = 0}, 302 + 512},
        {"a layer count above 100 counts as one", {.layerCount = 101}, 302 + 512},
        {"no layer section", {}, 302 + 512},
        {"colour modes 5 and 6 have no estimate: three times the data offset", {.mode = 5, .layerCount = 1}, 138 + 512},
        {"an unknown depth has no estimate", {.depth = 12, .layerCount = 1}, 138 + 512},
        {"large header sections: three times the data offset", {.resourcesLength = 4000, .layerCount = 1}, 12138 + 512},
    };
    for (auto& c : cases)
        EXPECT_EQ(carveFile("PsdFileCheck", psdWithData(c.shape, 40000)), c.length) << c.name;
}

TEST_F(ValidatorTest, PsdImageDataScanEndsAtTheThirteenthZeroWordInARow)
{
    PsdShape shape{.height = 100, .width = 100, .layerCount = 1};
    auto twelve = psdHead(shape).busy(400).fill(48, 0).busy(40000).take();
    auto thirteen = psdHead(shape).busy(400).fill(52, 0).busy(40000).take();
    EXPECT_EQ(carveFile("PsdFileCheck", twelve), 30026u + 512) << "twelve zero words are data";
    EXPECT_EQ(carveFile("PsdFileCheck", thirteen), 46u + 400 + 48 + 512);
}

TEST_F(ValidatorTest, PsdWithoutHeightOrWidthIsRejected)
{
    EXPECT_EQ(carveFile("PsdFileCheck", psdWithData({.height = 0}, 100)), 0u);
    EXPECT_EQ(carveFile("PsdFileCheck", psdWithData({.width = 0}, 100)), 0u);
}

TEST_F(ValidatorTest, PsdSectionLengthsThatWouldRunPastTheLargestSizeEndTheWalk)
{
    // 26 + 4 + 0xFFFFFFF0 wraps a 32-bit offset; past 1.9 GiB the walk ends before the
    // section, with the slack.
    for (uint32_t length : {0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        DiskImage image(0);
        image.put(kFileOffset, psdHead({.colourModeLength = 0}).take());
        ByteBuilder field;
        field.be32(length);
        image.put(kFileOffset + 26, field.take());
        EXPECT_EQ(carve("PsdFileCheck", image, kFileOffset), 26u + 512) << length;
        image.put(kFileOffset + 26, {0, 0, 0, 0});
        image.put(kFileOffset + 30, ByteBuilder().be32(length).take());
        EXPECT_EQ(carve("PsdFileCheck", image, kFileOffset), 30u + 512) << "image resources " << length;
    }
}

TEST_F(ValidatorTest, PsdImageDataScanStopsAtTheLargestSize)
{
    // Sections of almost 1.9 GiB make the scan's target three times as far; the scan ends
    // at 2,040,109,465 all the same. The image is sparse but for the header and the data.
    const uint64_t dataAt = 2040000038;
    DiskImage image(0);
    image.put(kFileOffset, psdHead({}).take());
    image.put(kFileOffset + 26, ByteBuilder().be32(uint32_t(dataAt - 38)).take());
    image.put(kFileOffset + dataAt, ByteBuilder().busy(200000).take());
    EXPECT_EQ(carve("PsdFileCheck", image, kFileOffset, 4096), dataAt + 109428 + 512);
}

} // namespace
