// The MP3 and MPEG stream rules: header tests, the frame and start-code walks and their
// end rules, and the skip request.
#include "ByteBuilder.h"
#include "MediaFiles.h"
#include "StopAfterReads.h"
#include "ValidatorTest.h"

namespace {

// An ID3v2 header whose size field is size (10 bytes before the size counts).
std::vector<uint8_t> id3Header(uint32_t size)
{
    ByteBuilder b;
    b.text("ID3").u8(3).u8(0).u8(0);
    // Four bytes of 7 bits each, highest first, with the top bit clear: 1000 becomes 0x00 0x00
    // 0x07 0x68, as 7 × 128 + 104 = 1000. Sizes of more than 28 bits would lose their upper bits.
    for (int shift = 21; shift >= 0; shift -= 7)
        b.u8(uint8_t(size >> shift & 0x7F));
    return b.take();
}

// count frames of the given header, each filled to its length.
ByteBuilder& frames(ByteBuilder& b, uint32_t header, size_t count, uint32_t length)
{
    // length includes the 4-byte header, so it must be at least 4, or the unsigned subtraction
    // wraps.
    for (size_t i = 0; i < count; ++i)
        b.be32(header).busy(length - 4, uint32_t(i));
    return b;
}

// 144 × 128000 / 44100 = 417.9, rounded down because the padding bit is clear.
constexpr uint32_t kMpeg1 = 0xFFFB9064; // Layer III, 128 kbit/s, 44.1 kHz: 417 bytes

// A rejected stream has length 0 and no skip request, which is not the same as a header that is
// refused: that gives no length at all.
struct Walk {
    const char* name;
    std::vector<uint8_t> file;
    uint64_t length;
    bool skip;
};

// Gives the MP3 and MPEG tests three ways to size a stream. Tests that read more than the skip
// request from the context pass their own; the others get a new 512-byte-sector context for each
// call, so that one run's skip request cannot show up in the next.
class StreamTest : public ValidatorTest {
protected:
    // Sizes file at kFileOffset in a run of context.
    std::optional<uint64_t> size(const char* className, const std::vector<uint8_t>& file, ScanContext& context)
    {
        DiskImage image(0);
        image.put(kFileOffset, file);
        return carve(className, image, kFileOffset, context);
    }
    // The same in a run of its own; skip receives the skip request.
    std::optional<uint64_t> size(const char* className, const DiskImage& image, bool& skip)
    {
        ScanContext context(512);
        auto length = carve(className, image, kFileOffset, context);
        skip = context.bSkipFileSize;
        return length;
    }
    std::optional<uint64_t> size(const char* className, const std::vector<uint8_t>& file, bool& skip)
    {
        DiskImage image(0);
        image.put(kFileOffset, file);
        return size(className, image, skip);
    }
    void expectWalks(const char* className, std::initializer_list<Walk> walks)
    {
        for (const Walk& w : walks) {
            bool skip = false;
            // Comparing the optional with a plain number also fails when the header test refuses
            // the file, so rows that expect 0 still require an accepted header.
            EXPECT_EQ(size(className, w.file, skip), w.length) << w.name;
            EXPECT_EQ(skip, w.skip) << w.name;
        }
    }
};

using Mp3Test = StreamTest;
using MpgTest = StreamTest;

TEST_F(Mp3Test, HeaderIsAnId3TagOrAFrameOfTheAcceptedKinds)
{
    struct {
        uint32_t first;
        bool accepted;
    } cases[] = {
        {0x49443303, true}, // "ID3"
        {0xFFFB9064, true}, // MPEG-1 Layer III
        {0xFFFA9064, true}, // with CRC
        {0xFFF38064, true}, // MPEG-2 Layer III
        {0xFFE38064, true}, // MPEG-2.5 Layer III
        {0xFFFD9064, true}, // MPEG-1 Layer II
        {0xFFF29064, false}, // a second byte not among them
        {0xFFFB0064, false}, // free bitrate
        {0xFFFBF064, false}, // bad bitrate
        {0xFFFB9C64, false}, // reserved sample rate
    };
    bool skip = false;
    for (auto c : cases) {
        ByteBuilder b;
        b.be32(c.first).busy(30);
        // Only whether a length comes back is checked. These files of 34 bytes are far too short
        // for a real walk, so the length itself says nothing here.
        EXPECT_EQ(size("Mp3FileCheck", b.take(), skip).has_value(), c.accepted) << std::hex << c.first;
    }
}

TEST_F(Mp3Test, UntaggedFramesEndByTheirEndRules)
{
    // Without a tag a stream needs 10,241 bytes. 24 frames and six stray bytes make 10,014 and are
    // rejected, 30 frames make 12,510 and pass. Only the stray-byte ending adds a sector; a bad
    // header ends the stream exactly at the last good frame.
    expectWalks("Mp3FileCheck",
        {
            {"six stray bytes between frames are stepped over",
                [] {
                    ByteBuilder b;
                    // Six bytes here and six more behind the last frame are all counted, so the
                    // allowance starts again once a frame is found.
                    frames(b, kMpeg1, 20, 417).busy(6);
                    return frames(b, kMpeg1, 20, 417).take();
                }(),
                40 * 417 + 6 + 6 + 512, true},
            {"a seventh stray byte ends the walk, a sector added", MediaFiles::mp3(30), 30 * 417 + 6 + 512, true},
            {"short of 10,241 bytes by the stray rule: rejected", MediaFiles::mp3(24), 0, false},
            {"a bad frame header ends the walk without slack",
                [] {
                    ByteBuilder b;
                    return frames(b, kMpeg1, 30, 417).be32(0xFFFBF064).busy(500).take();
                }(),
                30 * 417, true},
            {"short of 10,241 bytes by a bad header: rejected",
                [] {
                    ByteBuilder b;
                    return frames(b, kMpeg1, 20, 417).be32(0xFFFBF064).busy(500).take();
                }(),
                0, false},
            // 72 × 64000 / 22050 = 208, with the padding bit 209.
            {"MPEG-2 Layer III of 64 kbit/s at 22,050 Hz",
                [] {
                    ByteBuilder b;
                    // The two headers differ only in the padding bit. A pair takes 208 + 209 = 417
                    // bytes, so 30 pairs are as long as 30 MPEG-1 frames; a walk that ignored the
                    // bit would lose the frames after the first pair.
                    for (int i = 0; i < 30; ++i) {
                        frames(b, 0xFFF38064, 1, 208);
                        frames(b, 0xFFF38264, 1, 209);
                    }
                    return b.take();
                }(),
                30 * 417 + 6 + 512, true},
        });
}

TEST_F(Mp3Test, UntaggedWalkStopsPastTenMegabytesWithSlack)
{
    ByteBuilder b;
    // 25,145 frames end at 10,485,465, still below 0x9FFFFF (10,485,759), and frame 25,146 ends at
    // 10,485,882. The 54 frames behind it show that the limit ends the walk and not the end of the
    // data.
    auto file = frames(b, kMpeg1, 25200, 417).take();
    bool skip = false;
    // The first frame end past 0x9FFFFF.
    EXPECT_EQ(size("Mp3FileCheck", file, skip), 25146u * 417 + 512);
    EXPECT_TRUE(skip);
}

TEST_F(Mp3Test, TaggedFramesEndByTheirEndRules)
{
    // The tag's size leaves out its own 10-byte header, so with a size of 1000 whatever more
    // appends starts at 1010.
    auto tagged = [](uint32_t tagSize, auto more) {
        ByteBuilder b;
        b.bytes(id3Header(tagSize)).fill(tagSize, 0);
        more(b);
        return b.take();
    };
    // Unlike in untagged streams, no sector is added, and how the walk ends decides the minimum.
    // The two rows with 10 frames both reach 1010 + 4170 = 5180 bytes: enough for the 4097 of a
    // free bitrate, too few for the 10,241 of a reserved sample rate.
    expectWalks("Mp3FileCheck",
        {
            {"fifty stray bytes in all are stepped over",
                tagged(1000, [](ByteBuilder& b) { frames(b, kMpeg1, 30, 417); }), 1010 + 30 * 417 + 50, true},
            {"a frame of another kind ends the walk",
                tagged(1000, [](ByteBuilder& b) { frames(frames(b, kMpeg1, 30, 417), 0xFFFA9064, 30, 417); }),
                1010 + 30 * 417, true},
            {"a free or bad bitrate ends it, 4097 bytes being enough",
                tagged(1000, [](ByteBuilder& b) { frames(b, kMpeg1, 10, 417).be32(0xFFFB0064).busy(500); }),
                1010 + 10 * 417, true},
            {"a reserved sample rate ends it, 10,241 bytes being needed",
                tagged(1000, [](ByteBuilder& b) { frames(b, kMpeg1, 10, 417).be32(0xFFFB9C64).busy(500); }), 0, false},
            {"the first frame 2047 bytes past the tag's size is found",
                tagged(1000,
                    [](ByteBuilder& b) {
                        // The distance counts from the tag's size and not from its end: 1010 +
                        // 2037 = 3047 = 1000 + 2047, the last place where a first frame is found.
                        b.fill(2037, 0);
                        frames(b, kMpeg1, 30, 417);
                    }),
                1000 + 2047 + 30 * 417 + 50, true},
            {"one 2048 bytes past it is not",
                tagged(1000,
                    [](ByteBuilder& b) {
                        b.fill(2038, 0);
                        frames(b, kMpeg1, 30, 417);
                    }),
                0, false},
        });
}

TEST_F(Mp3Test, TagsUpToTenMegabytesAreWalked)
{
    // The limit is inclusive: 0xA00000 is walked, one byte more gives length 0 and no skip
    // request.
    for (uint32_t tagSize : {0xA00000u, 0xA00001u}) {
        SCOPED_TRACE(tagSize);
        DiskImage image(0);
        image.put(kFileOffset, id3Header(tagSize));
        ByteBuilder b;
        // Header and frames are put on the image separately, so the 10 MB of tag between them need
        // not be built.
        image.put(kFileOffset + 10 + tagSize, frames(b, kMpeg1, 30, 417).take());
        bool skip = false;
        EXPECT_EQ(size("Mp3FileCheck", image, skip), tagSize == 0xA00000u ? 10 + tagSize + 30 * 417 + 50 : 0);
        EXPECT_EQ(skip, tagSize == 0xA00000u);
    }
}

TEST_F(MpgTest, AStreamCodeMustFollowTheFirstCodeWithinFiftyBytes)
{
    for (uint32_t first : {0x000001BAu, 0x000001B3u, 0x000001B5u}) {
        // 49 is the last offset accepted and 50 the first refused. 0x000001B5 is no valid first
        // code, so it fails at all three.
        for (size_t at : {12u, 49u, 50u}) {
            SCOPED_TRACE(testing::Message() << std::hex << first << std::dec << " code at " << at);
            ByteBuilder b;
            b.be32(first).busy(at - 4).be32(0x000001E0).be16(2000).busy(2000);
            ScanContext context(512);
            auto length = size("MpgFileCheck", b.take(), context);
            EXPECT_EQ(length.has_value(), first != 0x000001B5u && at < 50);
            if (length) {
                // The header test leaves the offset of the stream code in the context; for pack
                // streams the walk uses it as the length of the pack header.
                EXPECT_EQ(context.uBAFrameValue, at);
            }
        }
    }
}

TEST_F(MpgTest, PackStreamsTakeThePackHeaderLengthFoundByTheHeaderTest)
{
    // MPEG-2 packs of 14 bytes: the walk steps the first pack's header length every time.
    ByteBuilder b;
    // A pack header of 4 + 1 + 9 = 14 bytes and a packet of 4 + 2 + 2000 make 2020 bytes per pack.
    // The 101 in the expected length are the bytes stepped behind the last pack before the walk
    // gives up.
    for (int i = 0; i < 10; ++i)
        b.be32(0x000001BA).u8(0x44).busy(9).be32(0x000001E0).be16(2000).busy(2000);
    ScanContext context(512);
    EXPECT_EQ(size("MpgFileCheck", b.take(), context), 10u * 2020 + 101);
    EXPECT_EQ(context.uBAFrameValue, 14u);
    EXPECT_TRUE(context.bSkipFileSize);
}

TEST_F(MpgTest, PackStreamsGoOnWhereAPackLies11620BytesPastUnknownBytes)
{
    auto front = MediaFiles::mpegProgram(5, 2000);
    front.resize(front.size() - 4); // without its end code
    auto back = MediaFiles::mpegProgram(5, 2000);
    // Only a pack at exactly 11,620 bytes is picked up again; a byte less or more ends the stream
    // 51 bytes into the gap. The 103 behind the second stream are 2 bytes, as its 4-byte end code
    // counts as a 6-byte packet, and the 101 zeros.
    for (size_t gap : {11619u, 11620u, 11621u}) {
        SCOPED_TRACE(gap);
        ByteBuilder b;
        b.bytes(front).busy(gap).bytes(back);
        auto file = b.take();
        ScanContext context(512);
        // Past the gap the second stream runs to its end code and the zeros behind it; else
        // the walk leaves the stream after 51 unknown bytes.
        EXPECT_EQ(size("MpgFileCheck", file, context), gap == 11620 ? file.size() + 103 : front.size() + 51);
    }
}

TEST_F(MpgTest, SequenceStreamsEndWhenNoStartCodeFollowsWithinTheGapLimit)
{
    expectWalks("MpgFileCheck",
        {
            {"start codes stop after the sequence header: a small length, not rejected",
                [] {
                    ByteBuilder b;
                    // The picture size is in the first 24 bits after the code: 0x0A0 by 0x078, 160
                    // × 120. The code at offset 12 is there to pass the header test; the length of
                    // 4 covers just the first start code.
                    b.be32(0x000001B3).be32(0x00A00781).be32(0x13FFFFE0).be32(0x000001E0).busy(200000);
                    return b.take();
                }(),
                4, false},
            {"a sequence end followed by a picture goes on",
                [] {
                    ByteBuilder b;
                    auto one = MediaFiles::mpegVideo(160, 120, 10, 3000);
                    // The first stream is 20 + 10 × 3004 + 4 = 30,064 bytes. The picture directly
                    // behind its end code adds 3004 and the second end code 4.
                    b.bytes(one).be32(0x00000100).busy(3000).be32(0x000001B7);
                    return b.take();
                }(),
                10 * 3004 + 20 + 4 + 3004 + 4, true},
            {"a sequence end followed by other bytes ends it",
                [] {
                    ByteBuilder b;
                    auto one = MediaFiles::mpegVideo(160, 120, 10, 3000);
                    // With 100 bytes in between, the picture is not reached and the length stays
                    // at the first end code, 30,064.
                    b.bytes(one).busy(100).be32(0x00000100).busy(3000);
                    return b.take();
                }(),
                10 * 3004 + 20 + 4, true},
        });
}

TEST_F(MpgTest, ASequenceStreamSeesAStopRequestInALongGap)
{
    // 4095 × 4095 pictures allow a gap of 50 MB; the stop comes with the second window.
    ByteBuilder b;
    // The start code at 12 is the last one, so the length reached is 16, just behind it. The
    // 200,000 bytes that follow span several windows, which gives the search a second window to
    // fetch.
    b.be32(0x000001B3).be32(0xFFFFFF13).be32(0xFFFFE0A0).be32(0x000001B8).be32(0x00080040).busy(200000);
    auto file = b.take();
    // The header test and the first window take two reads, so the third is the one that fetches
    // the second window. The object must exist before the walk starts, to count from its first
    // read.
    StopAfterReads stop(3);
    ScanContext context(512);
    EXPECT_EQ(size("MpgFileCheck", file, context), 16u);
    // Shows that the stop really came; without it a walk that ended early for another reason could
    // pass.
    EXPECT_TRUE(bCancelScanning);
    EXPECT_LE(stop.reads(), 4) << "the walk ended at the window where the stop came";
}

} // namespace
