// A stop request raised while a walk reads the device.
#include "ByteBuilder.h"
#include "StillImageFiles.h"
#include "StopAfterReads.h"
#include "ValidatorTest.h"

#include <functional>

namespace {

struct StopCase {
    const char* name;
    const char* className;
    std::vector<uint8_t> (*file)();
    int stopAfterRead;
    // The length the walk ends with, from the file's bytes.
    std::function<uint64_t(const std::vector<uint8_t>&)> expected;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class StopRequestTest : public ValidatorTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopRequestTest, TheWalkEndsWithTheLengthFoundSoFar)
{
    const StopCase& c = GetParam();
    auto file = c.file();
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        StopAfterReads stop(c.stopAfterRead);
        bCancelScanning = false;
        auto length = carveFile(c.className, file, bytesPerSector);
        EXPECT_TRUE(bCancelScanning) << "the stop came during the walk";
        EXPECT_EQ(length, c.expected(file));
    }
}

// 200 tEXt chunks of 1000 bytes: the 66th is the first whose type lies past 64 KB.
std::vector<uint8_t> pngOfTextChunks()
{
    ByteBuilder b;
    auto head = StillImageFiles::png(0);
    b.bytes(std::span(head).first(33));
    for (int i = 0; i < 200; ++i)
        b.be32(1000).text("tEXt").busy(1000, i).be32(0);
    b.be32(0).text("IEND").be32(0);
    return b.take();
}

INSTANTIATE_TEST_SUITE_P(Walks, StopRequestTest,
    ::testing::Values(
        StopCase{"jpeg_at_once", "JpgFileCheck", [] { return StillImageFiles::jpeg(300000); }, 1,
            [](const auto&) { return uint64_t(4); }},
        StopCase{"png_at_once", "PngFileCheck", [] { return StillImageFiles::png(300000); }, 1,
            [](const auto&) { return uint64_t(0); }},
        // The chunk whose header needed the second window is counted, then the walk stops.
        StopCase{"png_mid_walk", "PngFileCheck", pngOfTextChunks, 2,
            [](const auto&) { return uint64_t(29 + 1012 * 66 + 516); }},
        // The scan word at 65534 needs the second window; the walk stops after it.
        StopCase{"psd_in_image_data", "PsdFileCheck", [] { return StillImageFiles::psd(300, 300); }, 2,
            [](const auto&) { return uint64_t(65538 + 512); }},
        // The size byte at 65574 needs the second window: that sub-block is stepped over,
        // and the walk ends at its last byte.
        StopCase{"gif_in_image_data", "GifFileCheck", [] { return StillImageFiles::gif(200000); }, 2,
            [](const std::vector<uint8_t>& f) { return uint64_t(65829 + (f[65829] == 0x3B) + 512); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValidatorTest, JpegStoppedInItsScanDataEndsAtTheOffsetReachedWithoutSlack)
{
    auto file = StillImageFiles::jpeg(300000);
    StopAfterReads stop(2);
    auto length = carveFile("JpgFileCheck", file, 512);
    ASSERT_TRUE(length);
    EXPECT_GT(*length, 65536u) << "past the first window";
    EXPECT_LE(*length, 2u * 65536u) << "stopped in the second window, no slack";
}

} // namespace
