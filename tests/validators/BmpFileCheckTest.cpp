/*
 * Checks the BMP validator on a 4 by 4 sample with single bytes or fields patched: the header test
 * decides between an answer and none, and the size field at offset 2 is then the length, or 0
 * outside its bounds.
 */
#include "ByteBuilder.h"
#include "StillImageFiles.h"
#include "ValidatorTest.h"

namespace {

std::vector<uint8_t> bmpWithSizeField(uint32_t size)
{
    auto file = StillImageFiles::bmp(4, 4);
    ByteBuilder b;
    b.bytes(file);
    b.putLE32(2, size);
    return b.take();
}

TEST_F(ValidatorTest, BmpSizeFieldIsTheLengthWithinFiftyBytesToOneHundredMebibytes)
{
    struct {
        uint32_t field;
        uint64_t length;
    } cases[] = {{49, 0}, {50, 50}, {1234, 1234}, {104857600, 104857600}, {104857601, 0}, {0xFFFFFFFF, 0}};
    for (auto c : cases)
        EXPECT_EQ(carveFile("BmpFileCheck", bmpWithSizeField(c.field)), c.length) << c.field;
    EXPECT_TRUE(controller.calls().empty());
}

TEST_F(ValidatorTest, BmpHeaderNeedsTheMagicAndZeroReservedFields)
{
    EXPECT_TRUE(carveFile("BmpFileCheck", StillImageFiles::bmp(4, 4)));
    for (size_t at : {0u, 1u, 6u, 7u, 8u, 9u}) {
        auto file = StillImageFiles::bmp(4, 4);
        // One flipped bit spoils the magic or makes a reserved byte nonzero. EXPECT_FALSE demands
        // nullopt, since an optional holding 0 counts as true.
        file[at] ^= 0x01;
        EXPECT_FALSE(carveFile("BmpFileCheck", file)) << "byte " << at;
    }
}

} // namespace
