/*
 * Checks what length "PngFileCheck" gives for PNG data built chunk by chunk. Small files go
 * through carveFile as byte vectors, while chains of huge chunks go through pngOfChunkLengths and
 * carve as sparse images. A non-zero expected length is the end of the last counted chunk plus
 * 512, except for one fixed value used for oversized totals.
 */
#include "ByteBuilder.h"
#include "StillImageFiles.h"
#include "ValidatorTest.h"

namespace {

// The signature and IHDR; the next chunk starts at 33.
ByteBuilder pngHead()
{
    ByteBuilder b;
    auto head = StillImageFiles::png(0);
    b.bytes(std::span(head).first(33));
    return b;
}

// Chunk headers only (type and length, data left as a hole) at their places from 33 on,
// with a final IEND; the file is sparse where the data would be.
DiskImage pngOfChunkLengths(std::vector<uint32_t> lengths)
{
    DiskImage image(0);
    image.put(ValidatorTest::kFileOffset, pngHead().take());
    uint64_t at = 33;
    for (uint32_t length : lengths) {
        ByteBuilder h;
        h.be32(length).text("IDAT");
        image.put(ValidatorTest::kFileOffset + at, h.take());
        // Length, type and CRC add 12 bytes to the data. The sum is widened first so that a length
        // near the 32-bit limit cannot wrap.
        at += uint64_t(length) + 12;
    }
    ByteBuilder end;
    end.be32(0).text("IEND").be32(0);
    image.put(ValidatorTest::kFileOffset + at, end.take());
    return image;
}

TEST_F(ValidatorTest, PngHeaderNeedsTheSignatureStartAndIhdr)
{
    auto file = StillImageFiles::png(10);
    EXPECT_TRUE(carveFile("PngFileCheck", file));
    auto odd = file;
    odd[4] = odd[5] = odd[6] = odd[7] = 0x55;
    EXPECT_TRUE(carveFile("PngFileCheck", odd)) << "bytes 4 to 7 are not looked at";
    // Offsets 12 and 15 are the first and last letters of "IHDR"; flipping 0x20 there only changes
    // their case, so the match must be exact.
    for (size_t at : {0u, 1u, 3u, 12u, 15u}) {
        auto bad = file;
        bad[at] ^= 0x20;
        EXPECT_FALSE(carveFile("PngFileCheck", bad)) << at;
    }
}

TEST_F(ValidatorTest, PngIsSizedToTheEndOfItsLastKnownChunkPlus512)
{
    auto file = StillImageFiles::png(200000);
    for (uint32_t bytesPerSector : {512u, 4096u})
        EXPECT_EQ(carveFile("PngFileCheck", file, bytesPerSector), file.size() + 512);

    ByteBuilder twice;
    // The second signature falls where a chunk header is expected: 0x89504E47 is read as its
    // length and 0D 0A 1A 0A as its type, which is unknown.
    twice.bytes(file).bytes(file);
    EXPECT_EQ(carveFile("PngFileCheck", twice.take()), file.size() + 512) << "a PNG right behind does not count";

    ByteBuilder unknownThird;
    // The header is accepted, but with no known chunk after IHDR the result is a length of 0, not
    // 33 + 512.
    unknownThird.bytes(pngHead().data()).be32(4).text("abcd").be32(0).be32(0);
    EXPECT_EQ(carveFile("PngFileCheck", unknownThird.take()), 0u);
}

TEST_F(ValidatorTest, PngChunkHeadersAcrossTheWindowEndAreReadWhole)
{
    // The next chunk's length field or type straddles offset 65536.
    for (uint64_t next : {65530u, 65533u, 65534u, 65535u}) {
        ByteBuilder b = pngHead();
        // This length makes the tEXt chunk end exactly at next. For 65530 the IEND type lies at
        // 65534 to 65537; for 65533 the length field itself crosses 65536.
        b.be32(uint32_t(next - 33 - 12)).text("tEXt").busy(next - 33 - 12).be32(0);
        b.be32(0).text("IEND").be32(0);
        auto file = b.take();
        for (uint32_t bytesPerSector : {512u, 4096u})
            EXPECT_EQ(carveFile("PngFileCheck", file, bytesPerSector), next + 12 + 512) << next << " " << bytesPerSector;
    }
}

TEST_F(ValidatorTest, PngChunkLengthsAndTotalsAreCapped)
{
    // In the third case the first chunk ends at 51404845, still below 0x31FFFFF (52428799), so the
    // second is counted; it ends at 52504857 and IEND is left out. In the fourth the total is
    // 102809657, just above 0x620C000 (102809600).
    struct {
        const char* name;
        std::vector<uint32_t> lengths;
        uint64_t length;
    } cases[] = {
        {"a chunk of the longest length counts", {51404800}, 33 + 51404812 + 12 + 512},
        {"a longer chunk ends the walk before it", {10, 51404801}, 33 + 22 + 512},
        {"the walk stops once past 0x31FFFFF", {51404800, 1100000}, 33 + 51404812 + 1100012 + 512},
        {"a total past 0x620C000 gives the fixed length", {51404800, 51404800}, 0x500204},
    };
    for (auto& c : cases)
        EXPECT_EQ(carve("PngFileCheck", pngOfChunkLengths(c.lengths), kFileOffset), c.length) << c.name;
}

} // namespace
