/*
 * Builds small JPEG streams, places them in a disk image and checks the length worked out for
 * each. Most tests go through carve or carveFile with the JPG class, whose result is the end of
 * the FF D9 marker plus 512 bytes of slack. The JpegWalkRulesTest cases skip the class and run
 * JpegWalk::length on a ReadWindow, so their lengths carry no slack and the three rule sets can be
 * compared on the same bytes. Offsets in the comments count from the start of the stream.
 */
#include "ByteBuilder.h"
#include "JpegWalk.h"
#include "ReadVolume.h"
#include "ReadWindow.h"
#include "StillImageFiles.h"
#include "ValidatorTest.h"

namespace {

// SOI and APP0; the scan starts at 24.
ByteBuilder jpegHead()
{
    // The segment length of 16 covers its own two bytes, "JFIF" and ten filler bytes, so the scan
    // marker stands at 4 + 16 = 20.
    ByteBuilder b;
    b.be16(0xFFD8).be16(0xFFE0).be16(16).text("JFIF").fill(10, 1);
    b.be16(0xFFDA).be16(2);
    return b;
}

// A stream whose end-of-image marker lies at endAt, its scan data zeros (no FF).
DiskImage jpegEndingAt(uint64_t endAt)
{
    // Only the head and the two marker bytes are put, which lets a test place the end 25 MiB away
    // without building a buffer of that size.
    DiskImage image(0);
    image.put(ValidatorTest::kFileOffset, jpegHead().take());
    image.put(ValidatorTest::kFileOffset + endAt, {0xFF, 0xD9});
    return image;
}

TEST_F(ValidatorTest, JpegHeaderNeedsStartOfImageAndAKnownSegment)
{
    // Byte 3 is the second half of the marker that follows FF D8. It alone changes between the
    // accepted and the refused files.
    for (uint8_t segment : {0xC4, 0xDB, 0xE0, 0xE1, 0xEE, 0xFE}) {
        auto file = StillImageFiles::jpeg(100);
        file[3] = segment;
        EXPECT_TRUE(carveFile("JpgFileCheck", file)) << int(segment);
    }
    for (uint8_t segment : {0xC0, 0xE2, 0xD9, 0x00}) {
        auto file = StillImageFiles::jpeg(100);
        file[3] = segment;
        EXPECT_FALSE(carveFile("JpgFileCheck", file)) << int(segment);
    }
}

TEST_F(ValidatorTest, JpegIsSizedToItsEndMarkerPlus512)
{
    // A scan of 300,000 bytes runs through several 64 KB windows, while 0 leaves no scan data
    // before the end marker.
    for (size_t scan : {0u, 1000u, 300000u}) {
        auto file = StillImageFiles::jpeg(scan);
        for (uint32_t bytesPerSector : {512u, 4096u})
            EXPECT_EQ(carveFile("JpgFileCheck", file, bytesPerSector), file.size() + 512) << scan;
    }
}

TEST_F(ValidatorTest, JpegMarkersAcrossTheWindowEndAreFound)
{
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        // FF at the window's last byte, D9 in the next window.
        EXPECT_EQ(carve("JpgFileCheck", jpegEndingAt(65535), kFileOffset, bytesPerSector), 65535u + 514);
        // Here both marker bytes fit, as the last two of the window. The 514 is the marker's own
        // two bytes plus the 512 of slack.
        EXPECT_EQ(carve("JpgFileCheck", jpegEndingAt(65534), kFileOffset, bytesPerSector), 65534u + 514);

        // A segment whose following marker straddles the window end.
        ByteBuilder b;
        // The length field lies at 4 and counts itself, so the next marker is due at 4 + 65,531 =
        // 65,535: its FF ends one window and its DA begins the next.
        b.be16(0xFFD8).be16(0xFFE0).be16(65531).padTo(65535).be16(0xFFDA).be16(2).busy(100).be16(0xFFD9);
        auto file = b.take();
        EXPECT_EQ(carveFile("JpgFileCheck", file, bytesPerSector), file.size() + 512);
    }
}

TEST_F(ValidatorTest, JpegEndRules)
{
    // The segment ends at 4 + 16 = 20, where 12 34 stands in place of a marker. The result is 22,
    // just past that pair, with no slack added.
    ByteBuilder notAMarker;
    notAMarker.be16(0xFFD8).be16(0xFFE0).be16(16).fill(14, 1).be16(0x1234).busy(50);
    // Counting the zero length as two moves the walk from 4 to 6, where FF DA stands; the end
    // marker then lies at 20.
    ByteBuilder zeroLength;
    zeroLength.be16(0xFFD8).be16(0xFFE0).be16(0).be16(0xFFDA).be16(2).busy(10).be16(0xFFD9);
    ByteBuilder stuffed;
    stuffed.bytes(jpegHead().data()).be16(0xFF00).be16(0xFFD0).be16(0xFFD9);
    struct {
        const char* name;
        std::vector<uint8_t> file;
        uint64_t length;
    } cases[] = {
        {"a segment not followed by a marker ends at the offset reached", notAMarker.take(), 22},
        {"a zero segment length counts as two", zeroLength.take(), 20 + 514},
        {"stuffed bytes and restart markers are data", stuffed.take(), 28 + 514},
    };
    for (auto& c : cases)
        EXPECT_EQ(carveFile("JpgFileCheck", c.file), c.length) << c.name;
}

TEST_F(ValidatorTest, JpegWithoutEndMarkerWithinTwentyFiveMebibytesIsFiveMebibytes)
{
    // Offsets up to 25 MiB are looked at, and no further.
    EXPECT_EQ(carve("JpgFileCheck", jpegEndingAt(26214400), kFileOffset), 26214400u + 514);
    // One byte beyond the limit the marker no longer counts, and the fallback is exactly 5 MiB
    // without slack.
    EXPECT_EQ(carve("JpgFileCheck", jpegEndingAt(26214401), kFileOffset), 0x500000u);
}

// The rules by which RAW validators will size their embedded previews.
class JpegWalkRulesTest : public ValidatorTest {
protected:
    uint64_t walk(const std::vector<uint8_t>& file, const JpegWalk::Rules& rules, uint32_t startByte = 0)
    {
        DiskImage image(0);
        // The window below gets the same sector and startByte, so it opens on the first byte of
        // the file; 3000, for example, is five sectors and 440 bytes in.
        image.put(kFileOffset + startByte, file);
        std::string path = image.write(dir, "disk.img");
        ScanContext context(512);
        ReadVolume reader;
        ReadWindow window(reader, path, context, kFileOffset / 512, ReadWindow::Placement::Sliding, startByte);
        return JpegWalk::length(window, rules);
    }
};

TEST_F(JpegWalkRulesTest, PreviewRulesDifferFromTheFileRules)
{
    // A stray pair of bytes after the first segment, then a scan whose FF D9 lies at 36.
    ByteBuilder stray;
    // The first segment ends at 20, the stray pair fills 20 and 21, and FF DA stands at 24. The
    // first two rule sets stop at 22, just past the pair.
    stray.be16(0xFFD8).be16(0xFFE0).be16(16).fill(14, 1).be16(0x1234).be16(2).be16(0xFFDA).fill(10, 1).be16(0xFFD9);
    auto file = stray.take();
    auto noStart = file;
    // FF D7 replaces the start-of-image marker. The file rules still return a length, while both
    // preview rules answer 0.
    noStart[1] = 0xD7;
    using Rules = JpegWalk::Rules;
    EXPECT_EQ(walk(file, Rules::jpgFile()), 22u);
    EXPECT_EQ(walk(file, Rules::tiffPreview()), 22u);
    EXPECT_EQ(walk(file, Rules::rawPreview()), 38u) << "steps over the stray bytes, ends just past FF D9";
    EXPECT_EQ(walk(file, Rules::rawPreview(), 3000), 38u) << "a preview may start inside a sector";
    EXPECT_NE(walk(noStart, Rules::jpgFile()), 0u);
    EXPECT_EQ(walk(noStart, Rules::tiffPreview()), 0u);
    EXPECT_EQ(walk(noStart, Rules::rawPreview()), 0u);
}

TEST_F(JpegWalkRulesTest, PreviewWithoutEndMarkerKeepsTheLengthReachedAtFiveMebibytes)
{
    auto head = jpegHead().take();
    // The raw rules stop one byte past 5 MiB and the TIFF rules exactly on it, though the stream
    // put in the image is only 24 bytes long.
    EXPECT_EQ(walk(head, JpegWalk::Rules::rawPreview()), 0x500001u);
    EXPECT_EQ(walk(head, JpegWalk::Rules::tiffPreview()), 0x500000u);
}

} // namespace
