#include "ByteBuilder.h"
#include "StillImageFiles.h"
#include "ValidatorTest.h"

namespace {

ByteBuilder gifHeader(uint8_t screenFlags = 0)
{
    ByteBuilder b;
    b.text("GIF89a").le16(8).le16(8).u8(screenFlags).u8(0).u8(0);
    return b;
}

// Comment extensions up to descriptorAt, then an image with a local colour table of four
// entries, its data and the trailer.
std::vector<uint8_t> gifWithDescriptorAt(size_t descriptorAt)
{
    ByteBuilder b = gifHeader();
    while (b.size() < descriptorAt) {
        // An extension and the zero after it take n + 4 bytes.
        size_t n = std::min<size_t>(255, descriptorAt - b.size() - 4);
        b.u8(0x21).u8(0xFE).u8(uint8_t(n)).busy(n).u8(0);
    }
    b.u8(0x2C).le16(0).le16(0).le16(8).le16(8).u8(0x81);
    b.busy(12, 7);
    b.u8(2).u8(20).busy(20, 8).u8(0).u8(0x3B);
    return b.take();
}

TEST_F(ValidatorTest, GifIsSizedToItsTrailerPlus512)
{
    for (size_t data : {10u, 100000u}) {
        auto file = StillImageFiles::gif(data);
        EXPECT_EQ(carveFile("GifFileCheck", file, 512), file.size() + 512);
        EXPECT_EQ(carveFile("GifFileCheck", file, 4096), file.size() + 512);
    }
}

TEST_F(ValidatorTest, GifHeaderNamesEitherVersion)
{
    for (const char* magic : {"GIF87a", "GIF89a"}) {
        auto file = StillImageFiles::gif(10);
        std::copy_n(magic, 6, file.begin());
        EXPECT_TRUE(carveFile("GifFileCheck", file)) << magic;
    }
    auto file = StillImageFiles::gif(10);
    file[4] = '8';
    EXPECT_FALSE(carveFile("GifFileCheck", file));
}

TEST_F(ValidatorTest, GifEndRules)
{
    struct {
        const char* name;
        std::vector<uint8_t> file;
        uint64_t length;
    } cases[] = {
        // 13 + 1 is below the 25 bytes of a header.
        {"trailer right after the screen descriptor", gifHeader().u8(0x3B).take(), 0},
        {"trailer after a colour table", gifHeader(0x81).fill(12, 7).u8(0x3B).take(), 26 + 512},
        // The 2049th zero in a row, at 13 + 2048, ends the walk without slack.
        {"a long run of zeros", gifHeader().fill(5000, 0).take(), 13 + 2048 + 1},
        {"2048 zeros, then the trailer", gifHeader().fill(2048, 0).u8(0x3B).take(), 13 + 2048 + 1 + 512},
        {"an unknown block", gifHeader().fill(20, 0).u8(0x99).take(), 33 + 512},
        {"an unknown block too early", gifHeader().fill(3, 0).u8(0x99).take(), 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(carveFile("GifFileCheck", c.file), c.length) << c.name;
}

TEST_F(ValidatorTest, GifPastFiveMebibytesIsCappedAtFiveMebibytes)
{
    EXPECT_EQ(carveFile("GifFileCheck", StillImageFiles::gif(0x500000)), 0x500000u);
}

TEST_F(ValidatorTest, GifImageDescriptorAcrossTheWindowEndIsReadWhole)
{
    // The descriptor's flags at +9 lie in the next 64 KB window: read as zero they would
    // hide the local colour table and the walk would go astray.
    for (size_t at : {65527u, 65530u, 65535u}) {
        auto file = gifWithDescriptorAt(at);
        ASSERT_EQ(file[at], 0x2C);
        for (uint32_t bytesPerSector : {512u, 4096u})
            EXPECT_EQ(carveFile("GifFileCheck", file, bytesPerSector), file.size() + 512) << at << " " << bytesPerSector;
    }
}

} // namespace
