// The audio and video validators over hand-built files whose parts lie where each rule looks:
// frame counts, tags and wrappers, atom and chunk sizes that wrap or run past the area's
// end, failed reads, stop requests and the list of sectors already measured.
#include "ByteBuilder.h"
#include "CatalogueValidatorRig.h"
#include "IsoMediaValidators.h"
#include "MediaFiles.h"
#include "Mp3Validator.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using Answer = CatalogueCodeTable::Answer;
using Bytes = std::vector<uint8_t>;

// Sectors in the area unless a case gives its own end. From kAt that leaves 1900 sectors, 972800
// bytes at 512 a sector, so even mp3(1000) with its 417000 bytes ends well inside and no size is
// cut by accident.
constexpr uint64_t kArea = 2000;
constexpr uint64_t kAt = 100;
// Not zero, so that the done-list test can tell a sector counted from the disk's start from one
// counted in the volume: a file at sector 10 must be listed as 74.
constexpr uint64_t kVolumeStart = 64;

// MPEG 1 Layer III, 128 kbit/s at 44.1 kHz, no CRC: 417 bytes a frame, 418 padded.
constexpr uint32_t kMpeg1 = 0xFFFB9000;
// Bit 9 of the header. It lengthens a Layer III frame by one byte, so whoever sets it must also
// pass the longer length to mp3 or frames: 418 for 417, 209 for 208.
constexpr uint32_t kPadded = 0x200;
// The same with a CRC.
constexpr uint32_t kMpeg1Crc = 0xFFFA9000;
// MPEG 1 Layer II at the same rates: also 417 bytes.
constexpr uint32_t kMpeg1Layer2 = 0xFFFD8000;
// MPEG 2 Layer III, 64 kbit/s at 22.05 kHz: 208 bytes, 209 padded.
constexpr uint32_t kMpeg2 = 0xFFF38000;

// Nothing here checks that length agrees with the header, so the caller must keep the two in step
// or the next header lies where no walk looks. A length under 4 would wrap in the subtraction
// below.
ByteBuilder& frames(ByteBuilder& b, uint32_t header, uint64_t length, int count)
{
    // The frame's number is passed to busy along with the length left after the four header bytes.
    for (int i = 0; i < count; ++i)
        b.be32(header).busy(length - 4, uint32_t(i + 1));
    return b;
}

// A bare stream with no tag: frame n, counted from zero, starts at n * length, which the expected
// sizes below rely on.
Bytes mp3(int count, uint32_t header = kMpeg1, uint64_t length = 417)
{
    ByteBuilder b;
    return frames(b, header, length, count).take();
}

// An ID3v2 tag whose size field holds `size` seven bits a byte, then `gap` zeros and frames.
Bytes tagged(uint32_t size, uint64_t gap, int count, uint8_t version = '3')
{
    ByteBuilder b;
    // The version argument is the tag's third character, not its version number: '3' completes
    // "ID3", while '4' makes a mark that must be refused. The two version bytes and the flags byte
    // stay zero.
    b.text("ID").u8(version).u8(0).u8(0).u8(0);
    // Seven bits go in each byte, highest first, with bit 7 clear. A size of 1000 is 7 * 128 +
    // 104, written as 00 00 07 68. The size leaves out the ten header bytes, so the contents end
    // at 10 + size.
    b.u8((size >> 21) & 0x7F).u8((size >> 14) & 0x7F).u8((size >> 7) & 0x7F).u8(size & 0x7F);
    // With a size of s - 10 the tag fills the first sector exactly. A gap of 100 * s then puts the
    // first frame at 101 * s, just past the 100 sectors searched, and a gap one byte shorter puts
    // it on the last byte searched.
    b.busy(size).fill(gap, 0);
    return frames(b, kMpeg1, 417, count).take();
}

// A WAVE file of MPEG Layer III frames (format 0x55), its data chunk after a fact chunk.
Bytes mpegWave(int count, uint16_t format = 0x55)
{
    ByteBuilder b;
    // The RIFF size is a placeholder until the whole file is built.
    b.text("RIFF").le32(0).text("WAVE");
    // These fields take 18 bytes and the Layer III extension on the next line takes 12, which
    // makes the 30 given as the chunk's size. Changing either moves the frames and breaks
    // kWaveFrames.
    b.text("fmt ").le32(30).le16(format).le16(2).le32(44100).le32(16000).le16(1).le16(0).le16(12);
    b.le16(1).le32(2).le16(417).le16(1).le16(1393);
    b.text("fact").le32(4).le32(uint32_t(count) * 1152);
    b.text("data").le32(uint32_t(count) * 417);
    frames(b, kMpeg1, 417, count);
    // A RIFF size does not count the first eight bytes, hence the subtraction. It can be written
    // only now that the frames are in.
    b.putLE32(4, uint32_t(b.size() - 8));
    return b.take();
}

// Where mpegWave's frames begin.
constexpr uint64_t kWaveFrames = 12 + 38 + 12 + 8;

// The size counts the atom's header, as the format does, and may be a false one. The type must be
// four characters, since the position of what follows depends on it.
struct Atom {
    const char* type;
    uint64_t size;
    // A size field of 1 followed by the 64-bit size.
    bool large = false;
};

// Lays the atoms end to end, each one's claimed size in its header. For ordinary sizes the
// contents are filled to match, so the next atom starts where a walk expects it; for sizes that
// are too large or too small the next bytes simply follow the header.
Bytes atoms(std::vector<Atom> list, const char* brand = "isom")
{
    ByteBuilder b;
    for (const Atom& a : list) {
        // Kept to work out how much of the claimed size the header, and the brand fields of an
        // ftyp, have already used.
        size_t start = b.size();
        if (a.large)
            b.be32(1).text(a.type).be32(uint32_t(a.size >> 32)).be32(uint32_t(a.size));
        else
            b.be32(uint32_t(a.size)).text(a.type);
        // Brand, minor version and one compatible brand add 12 bytes to the header's 8, so an ftyp
        // of 24 gets 4 bytes of filler. They are written even when the claimed size is 0.
        if (std::string_view(a.type) == "ftyp")
            b.text(brand).be32(0x200).text(brand);
        // Contents only for sizes a test can hold and that cover the header.
        if (a.size < (1u << 20) && a.size > b.size() - start)
            b.busy(a.size - (b.size() - start));
    }
    return b.take();
}

// The mdat atom starts at byte 32 and ends at 30032, where moov starts. The cases that stop early
// expect those two offsets: 32 when mdat runs past the area, 30032 when the read of moov's header
// fails.
const std::vector<Atom> kMovie{{"ftyp", 24}, {"wide", 8}, {"mdat", 30000}, {"moov", 2000}, {"uuid", 40}};
constexpr uint64_t kMovieSize = 24 + 8 + 30000 + 2000 + 40;

// Takes the bytes by value, so the file passed in is unchanged. The offset is not checked: at + 3
// must lie inside the file.
Bytes withLE32(Bytes b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
    return b;
}

// The same for big-endian fields such as a MIDI track's length, with the highest byte first.
Bytes withBE32(Bytes b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
    return b;
}

// The eight bytes of the MThd chunk's header and its six of contents. Each track after it adds
// eight bytes of header to its own length, so a track of 3000 takes 3008.
constexpr uint64_t kMidiHeader = 14;

// One file with the answer expected for it. File and length are functions of the sector size
// because the suite runs the case at 512 and at 4096, and some files must end or break at a sector
// boundary.
struct MediaCase {
    const char* name;
    uint32_t code;
    std::function<Bytes(uint32_t s)> file;
    // The length expected at a sector size; none: NO.
    std::function<std::optional<uint64_t>(uint32_t s)> length;
    // Decides the expected skipSize as well: the found length in whole sectors when true, 0 when
    // false.
    bool skipFileSize = false;
    // The accepted kMp4 cases expect a name taken from the brand; the others expect "ext" to come
    // back.
    std::string extension = "ext";
    // Cases that must meet the area's end start a set number of sectors before it, for example at
    // kArea - 30.
    uint64_t atBlock = kAt;
    // Where the area ends (none: kArea).
    std::function<uint64_t(uint32_t s)> areaSectors{};
    // A sector of the file whose reads fail.
    std::function<uint64_t(uint32_t s)> failingSector{};
};

// GoogleTest finds this by its name and argument type, and prints the case's name in a failure
// rather than the raw bytes of the struct.
void PrintTo(const MediaCase& c, std::ostream* os)
{
    *os << c.name;
}

// The closure holds its own copy of the bytes, because the case outlives the local it was built
// from.
auto fixed(Bytes b)
{
    return [b](uint32_t) { return b; };
}

// A length of 0 is still an accepted file: the first atom of size 0 is answered Yes with nothing
// measured. Use refused() for a No.
auto bytes(uint64_t n)
{
    return [n](uint32_t) -> std::optional<uint64_t> { return n; };
}

// An empty optional makes the test expect No and check nothing more.
auto refused()
{
    return [](uint32_t) -> std::optional<uint64_t> { return std::nullopt; };
}

// The first frame boundary whose header does not lie wholly in the walk's first window.
uint64_t firstFrameOutsideWindow(uint32_t s)
{
    // The window is 64 sectors. At 512 bytes it ends at 32768: the frame at 78 * 417 = 32526 has
    // its header inside, so the answer is 79 * 417 = 32943. At 4096 it is 629 * 417 = 262293.
    uint64_t p = 0;
    while (p + 4 <= 64 * uint64_t(s))
        p += 417;
    return p;
}

std::vector<MediaCase> mediaCases()
{
    // The Layer II frame is as long as its neighbours, so the frame after it is still where the
    // walk would look and only the change of layer can end it. The odd frame is counted: 12 * 417
    // = 5004 bytes of 9174.
    Bytes twelfthOtherLayer = [] {
        ByteBuilder b;
        frames(b, kMpeg1, 417, 11);
        frames(b, kMpeg1Layer2, 417, 1);
        return frames(b, kMpeg1, 417, 10).take();
    }();
    // The twelfth header at byte 4587 is whole, but its body stops after 200 bytes and filler
    // follows. The size comes from the header, so the frame counts in full and the walk ends at
    // 5004, where there is filler instead of a header.
    Bytes cutInFrame12 = mp3(12);
    cutInFrame12.resize(11 * 417 + 200);
    cutInFrame12.resize(20 * 417, 0x2C);
    // The same cut one frame after the start: two frames are too few for a file.
    Bytes cutInFrame2 = mp3(2);
    cutInFrame2.resize(417 + 100);
    cutInFrame2.resize(20 * 417, 0x2C);
    // Spoils the first sync byte of the second frame. Eighteen good frames still follow, so a
    // search that skipped ahead would wrongly accept the file.
    Bytes noSecondFrame = mp3(20);
    noSecondFrame[417] = 0x2C;
    // Byte 7 is the second of the four size bytes at 6 to 9, whose top bits must be clear.
    Bytes sizeBit7 = tagged(1000, 0, 20);
    sizeBit7[7] |= 0x80;
    // Byte 20 is the low byte of the format tag: 12 bytes of RIFF header and 8 of the fmt chunk's
    // header come before it.
    Bytes pcmWave = MediaFiles::riff("WAVE", 36 + 1000);
    pcmWave[20] = 0x55;
    Bytes aiff = MediaFiles::aiff({{"COMM", 18}, {"SSND", 4970}});
    Bytes notForm = aiff;
    notForm[3] = 'N';
    // Two tracks end at 14 + 3008 + 9008 = 12030. The expected size is two bytes more, and the
    // 4000 zeros added below must not be counted.
    Bytes midiFile = MediaFiles::standardMidi({3000, 9000});
    midiFile.resize(midiFile.size() + 4000, 0);

    // Fields left out of a row take the defaults in MediaCase, so a row that sets a late field
    // must also spell out those before it. GoogleTest needs distinct test names, so keep the names
    // distinct.
    return {
        // MPEG audio.
        {"mp3 of ten frames", kMp3, fixed(mp3(10)), bytes(4170), true},
        {"mp3 of nine frames", kMp3, fixed(mp3(9)), refused()},
        {"mp3 padded", kMp3, fixed(mp3(30, kMpeg1 | kPadded, 418)), bytes(30 * 418), true},
        {"mp3 with a crc", kMp3, fixed(mp3(30, kMpeg1Crc)), bytes(30 * 417), true},
        {"mp3 mpeg 2", kMp3, fixed(mp3(30, kMpeg2, 208)), bytes(30 * 208), true},
        {"mp3 mpeg 2 padded", kMp3, fixed(mp3(30, kMpeg2 | kPadded, 209)), bytes(30 * 209), true},
        {"mp3 whose twelfth frame has another layer", kMp3, fixed(twelfthOtherLayer), bytes(12 * 417), true},
        {"mp3 cut in its twelfth frame", kMp3, fixed(cutInFrame12), bytes(12 * 417), true},
        {"mp3 cut in its second frame", kMp3, fixed(cutInFrame2), refused()},
        {"mp3 whose second header is no frame", kMp3, fixed(noSecondFrame), refused()},
        {"mp3 behind an id3 tag", kMp3, fixed(tagged(1000, 0, 20)), bytes(1010 + 20 * 417), true},
        {"mp3 behind an id3 tag and padding", kMp3, fixed(tagged(1000, 3001, 20)), bytes(1010 + 3001 + 20 * 417),
            true},
        // The search covers the sector the tag ends in and the 99 after it.
        {"mp3 behind padding of 100 sectors", kMp3, [](uint32_t s) { return tagged(s - 10, 100 * s, 20); },
            refused()},
        {"mp3 behind padding up to the 100th sector's last bytes", kMp3,
            [](uint32_t s) { return tagged(s - 10, 100 * s - 1, 20); },
            [](uint32_t s) -> std::optional<uint64_t> { return 101 * s - 1 + 20 * 417; }, true},
        {"id3 tag whose size has bit 7 set", kMp3, fixed(sizeBit7), refused()},
        {"id3 followed by a byte other than 3", kMp3, fixed(tagged(1000, 0, 20, '4')), refused()},
        {"mp3 wrapped in a wave file", kMp3, fixed(mpegWave(20)), bytes(kWaveFrames + 20 * 417), true},
        {"mp3 wave given to the wave validator", kWav, fixed(mpegWave(20)), bytes(kWaveFrames + 20 * 417), true},
        {"mp3 wave of nine frames", kWav, fixed(mpegWave(9)), refused()},
        {"pcm wave given to the mp3 validator", kMp3, fixed(mpegWave(20, 1)), refused()},
        // A format tag 0x55 over PCM bytes: no frame follows the data chunk's start.
        {"pcm wave marked 0x55", kWav, fixed(pcmWave), refused()},
        {"mp3 whose walk fails a read", kMp3, fixed(mp3(1000)), firstFrameOutsideWindow, true, "ext", kAt, {},
            [](uint32_t) { return 80; }},
        {"mp3 running past the area's end", kMp3, fixed(mp3(1000)), [](uint32_t s) -> std::optional<uint64_t> {
             // The frames go on past the area, so the size is cut at its end and not at a frame
             // boundary: at 512 bytes a sector, 15360 is 36 frames and 348 bytes of the next.
             return 30 * uint64_t(s);
         }, true, "ext", kArea - 30},
        {"mp3 whose first sector fails", kMp3, fixed(mp3(20)), refused(), false, "ext", kAt, {},
            [](uint32_t) { return 0; }},

        // Atoms.
        {"mov", kMov, fixed(atoms(kMovie, "qt  ")), bytes(kMovieSize), false},
        {"mov followed by zeros", kMov,
            [](uint32_t) {
                Bytes b = atoms(kMovie, "qt  ");
                // Read as an atom, the zeros have size 0 and a name without letters, so the walk
                // must stop at 32072.
                b.resize(b.size() + 5000, 0);
                return b;
            },
            bytes(kMovieSize), false},
        {"mp4", kMp4, fixed(atoms(kMovie)), bytes(kMovieSize), true, "mp4"},
        {"mp4 of brand M4A", kMp4, fixed(atoms(kMovie, "M4A ")), bytes(kMovieSize), true, "m4a"},
        {"mp4 of brand M4V", kMp4, fixed(atoms(kMovie, "M4V ")), bytes(kMovieSize), true, "m4v"},
        {"mp4 of brand M4B", kMp4, fixed(atoms(kMovie, "M4B ")), bytes(kMovieSize), true, "mp4"},
        {"3gp given to the mp4 validator", kMp4, fixed(atoms(kMovie, "3gp4")), refused()},
        {"3gp", k3gpp, fixed(atoms(kMovie, "3gp4")), bytes(kMovieSize), true},
        {"3g2", k3gpp2, fixed(atoms(kMovie, "3g2a")), bytes(kMovieSize), true},
        {"atom with a capital letter", kMov, fixed(atoms({{"ftyp", 24}, {"moov", 100}, {"mdAt", 100}})), bytes(124)},
        {"atom with a digit", kMp4, fixed(atoms({{"ftyp", 24}, {"moov", 100}, {"md4t", 100}})), bytes(124), true,
            "mp4"},
        {"atom with a space", k3gpp, fixed(atoms({{"ftyp", 24}, {"moov", 100}, {"md t", 100}})), bytes(124), true},
        {"first atom of size 0", kMov, fixed(atoms({{"ftyp", 0}})), bytes(0)},
        {"atoms running past the area's end", kMp4, fixed(atoms(kMovie)), bytes(32), true, "mp4", kAt,
            [](uint32_t s) { return kAt + 30000 / s; }},
        {"atoms ending at the area's end", kMov,
            [](uint32_t s) { return atoms({{"ftyp", 24}, {"mdat", 20 * uint64_t(s) - 24}}); },
            [](uint32_t s) -> std::optional<uint64_t> { return 20 * uint64_t(s); }, false, "ext", kArea - 20},
        {"64-bit mdat", kMp4, fixed(atoms({{"ftyp", 24}, {"mdat", 50000, true}, {"moov", 300}})), bytes(50324), true,
            "mp4"},
        {"64-bit size past the area", kMov,
            fixed(atoms({{"ftyp", 24}, {"moov", 300}, {"mdat", uint64_t(1) << 40, true}})), bytes(324)},
        {"64-bit size that wraps", kMov,
            fixed(atoms({{"ftyp", 24}, {"moov", 300}, {"mdat", ~uint64_t(0) - 7, true}})), bytes(324)},
        {"64-bit size shorter than its header", kMov, fixed(atoms({{"ftyp", 24}, {"mdat", 8, true}})), bytes(24)},
        {"32-bit size that wraps past the area", kMp4,
            fixed(atoms({{"ftyp", 24}, {"moov", 300}, {"mdat", 0xFFFFFFF0}})), bytes(324), true, "mp4"},
        {"atoms whose walk fails a read", k3gpp, fixed(atoms(kMovie, "3gp4")), bytes(30032), true, "ext", kAt, {},
            [](uint32_t s) { return 30032 / s; }},

        // RIFF and IFF.
        {"pcm wave", kWav, fixed(MediaFiles::riff("WAVE", 36 + 1000)), bytes(44 + 1000)},
        {"avi given to the wave validator", kWav, fixed(MediaFiles::riff("AVI ", 36 + 1000)), refused()},
        {"wave whose size wraps in 32 bits", kWav, fixed(withLE32(MediaFiles::riff("WAVE", 100), 4, 0xFFFFFFFF)),
            bytes(0x100000007)},
        {"avi", kAvi, fixed(withLE32(MediaFiles::riff("AVI ", 100), 4, 1000000)), bytes(1002048)},
        {"avi whose first sector fails", kAvi, fixed(MediaFiles::riff("AVI ", 100)), refused(), false, "ext", kAt, {},
            [](uint32_t) { return 0; }},
        {"aiff", kAiff, fixed(aiff), bytes(aiff.size())},
        {"aiff not FORM", kAiff, fixed(notForm), refused()},
        {"midi followed by zeros", kMidi, fixed(midiFile), bytes(kMidiHeader + 3008 + 9008 + 2), true},
        {"midi whose track size wraps in 32 bits", kMidi, fixed(withBE32(MediaFiles::standardMidi({16}), kMidiHeader + 4, 0xFFFFFFF8)), bytes(kMidiHeader + 2), true},
        {"midi whose walk fails a read", kMidi, fixed(MediaFiles::standardMidi({3000, 9000, 200})),
            bytes(kMidiHeader + 3008 + 9008 + 2), true, "ext", kAt, {},
            [](uint32_t s) { return (kMidiHeader + 3008 + 9008) / s; }},
        {"midi ending at the area's end", kMidi,
            [](uint32_t s) { return MediaFiles::standardMidi({uint32_t(10 * s - kMidiHeader - 8)}); },
            [](uint32_t s) -> std::optional<uint64_t> { return 10 * uint64_t(s); }, true, "ext", kArea - 10},
    };
}

class MediaValidatorTest : public ::testing::TestWithParam<std::tuple<MediaCase, uint32_t>> {};

TEST_P(MediaValidatorTest, SizesTheFileByItsRule)
{
    const auto& [c, s] = GetParam();
    Bytes file = c.file(s);
    uint64_t area = c.areaSectors ? c.areaSectors(s) : kArea;
    CatalogueValidatorRig rig(s, area, kVolumeStart);
    // Bytes past the area are not the file's: a walk that read them would go on.
    rig.put(area, mp3(8 * s / 417));
    // Put after the frames at the area's end, so that a file reaching past that end keeps its own
    // bytes there. The walk is then stopped by the limit and not by a change in the data.
    rig.put(c.atBlock, file);
    // The case counts this sector from the file's start: 30032 / 512 = 58 is the one that holds
    // the header of moov.
    if (c.failingSector)
        rig.failSector(c.atBlock + c.failingSector(s));

    auto expected = c.length(s);
    auto checked = rig.check(c.code, c.atBlock);
    // A refusal promises nothing about the other results, so they are not compared.
    if (!expected) {
        EXPECT_EQ(checked.answer, Answer::No);
        return;
    }
    ASSERT_EQ(checked.answer, Answer::Yes);
    EXPECT_EQ(checked.foundSize, *expected) << file.size() << "-byte file";
    EXPECT_EQ(checked.skipFileSize, c.skipFileSize);
    // A partly filled last sector is not skipped: 32072 bytes at 512 a sector give 62, not 63.
    EXPECT_EQ(checked.skipSize, c.skipFileSize ? checked.foundSize / s : 0);
    EXPECT_EQ(checked.extension, c.extension);
}

INSTANTIATE_TEST_SUITE_P(Files, MediaValidatorTest,
    ::testing::Combine(::testing::ValuesIn(mediaCases()), ::testing::Values(512u, 4096u)),
    [](const auto& info) { return caseName(std::get<0>(info.param).name, std::get<1>(info.param)); });

// Keeps the order in which the sectors were added. The caller must have set mp3DoneArray, since it
// is used without a check.
std::vector<uint64_t> doneSectors(Volume& v)
{
    std::vector<uint64_t> sectors;
    for (const Value& value : v.mp3DoneArray->items())
        sectors.push_back(value.number().uint64Value());
    return sectors;
}

TEST(Mp3ValidatorTest, SectorsOfAMeasuredFileAreRefusedWithoutReading)
{
    for (uint32_t s : {512u, 4096u}) {
        SCOPED_TRACE(s);
        CatalogueValidatorRig rig(s, 4000, kVolumeStart);
        rig.volume().mp3DoneArray = Array::make();
        // 417 × 512 frames: every 417th sector starts with a frame.
        rig.put(10, mp3(2 * s));
        ASSERT_EQ(rig.check(kMp3, 10).answer, Answer::Yes);
        auto done = doneSectors(rig.volume());
        EXPECT_EQ(done.front(), kVolumeStart + 10);
        ASSERT_GE(done.size(), 2u);
        // Frame s starts at byte s * 417, the first byte of sector 417 of the file, and no frame
        // between it and frame 0 starts a sector. With the file at 10 the entry is 64 + 10 + 417 =
        // 491.
        EXPECT_EQ(done[1], kVolumeStart + 10 + 417);

        // An unchanged count after both refusals shows that the list is consulted before the disk
        // is read.
        int reads = rig.device().reads();
        EXPECT_EQ(rig.check(kMp3, 10 + 417).answer, Answer::No);
        EXPECT_EQ(rig.check(kMp3, 10).answer, Answer::No);
        EXPECT_EQ(rig.device().reads(), reads);
        EXPECT_EQ(doneSectors(rig.volume()), done) << "nothing added twice";

        // A fresh scan empties the list: the file is measured again.
        rig.volume().mp3DoneArray->removeAllObjects();
        EXPECT_EQ(rig.check(kMp3, 10).answer, Answer::Yes);
        EXPECT_EQ(doneSectors(rig.volume()), done);
    }
}

TEST(Mp3ValidatorTest, ARejectedWalkKeepsTheSectorsItMarked)
{
    CatalogueValidatorRig rig(512, 4000);
    rig.volume().mp3DoneArray = Array::make();
    // Nine frames of 128 bytes (MPEG 1 Layer I, 128 kbit/s at 48 kHz), four to a sector.
    rig.put(20, mp3(9, 0xFFFF4400, 128));
    EXPECT_EQ(rig.check(kMp3, 20).answer, Answer::No);
    // Frames 0, 4 and 8 start at bytes 0, 512 and 1024, each on a sector boundary. The rig is
    // given no volume start here, so the sectors appear as they are.
    EXPECT_EQ(doneSectors(rig.volume()), (std::vector<uint64_t>{20, 21, 22}));
    int reads = rig.device().reads();
    // Sector 21 does begin with a frame, so without the kept entry this check would have to read
    // it.
    EXPECT_EQ(rig.check(kMp3, 21).answer, Answer::No);
    EXPECT_EQ(rig.device().reads(), reads);
}

TEST(Mp3ValidatorTest, AStopRequestEndsTheWalkWithTheFramesCounted)
{
    for (uint32_t s : {512u, 4096u}) {
        SCOPED_TRACE(s);
        // Reads: the first sector, the first frame, the two-frame check, then the walk's
        // windows. Stopped in the check, or after the walk's first frame: no file; stopped
        // once the second window is in, the frames counted so far and one more.
        for (auto [after, answer] : {std::pair{3, Answer::No}, {4, Answer::No}, {5, Answer::Yes}}) {
            SCOPED_TRACE(after);
            // A new rig for each stop point: the stop flag stays set once raised, and the sectors
            // listed by an earlier walk would be refused.
            CatalogueValidatorRig rig(s, 4000);
            rig.volume().mp3DoneArray = Array::make();
            rig.put(10, mp3(3000));
            // The binding is copied under its own name because older C++ standards do not let a
            // lambda capture a structured binding directly.
            rig.device().setAfterRead([&, after = after](int reads) {
                if (reads == after)
                    rig.volume().stopTreeThread = true;
            });
            auto checked = rig.check(kMp3, 10);
            EXPECT_EQ(checked.answer, answer);
            // No read may follow the one during which the stop was raised.
            EXPECT_EQ(rig.device().reads(), after);
            // At 512 bytes a sector this is 32943 + 417 = 33360.
            if (answer == Answer::Yes)
                EXPECT_EQ(checked.foundSize, firstFrameOutsideWindow(s) + 417);
        }
    }
}

TEST(MediaValidatorsTest, AStopRequestEndsTheAtomWalk)
{
    CatalogueValidatorRig rig(512, 4000);
    rig.put(10, atoms(kMovie));
    // The flag is up from the first read on, yet the atom in hand is still counted. The walk ends
    // before the second atom, so the answer is Yes with the 24 bytes of ftyp instead of the
    // movie's 32072.
    rig.device().setAfterRead([&](int) { rig.volume().stopTreeThread = true; });
    auto checked = rig.check(kMov, 10);
    EXPECT_EQ(checked.answer, Answer::Yes);
    EXPECT_EQ(checked.foundSize, 24u);
}

TEST(Mp3ValidatorTest, HelpersFollowThePublishedTables)
{
    // The arguments are the value, the highest bit wanted and the number of bits. Bits 15 to 12 of
    // 0xFFFB9000 are 9. Widths 32 and 0 are tried too, since shifting a 32-bit value by 32 is
    // undefined.
    EXPECT_EQ(Mp3Validator::mp3BitCheck(kMpeg1, 15, 4), 9u);
    EXPECT_EQ(Mp3Validator::mp3BitCheck(kMpeg1, 20, 2), 3u);
    EXPECT_EQ(Mp3Validator::mp3BitCheck(kMpeg1, 31, 32), kMpeg1);
    EXPECT_EQ(Mp3Validator::mp3BitCheck(kMpeg1, 31, 0), 0u);
    // Undoes the packing in tagged: 7 * 128 + 0x68 = 1000. The second value shows that the top bit
    // of each byte is dropped, which leaves 28 bits.
    EXPECT_EQ(Mp3Validator::mp3BitShredder(0x00000768), 1000u);
    EXPECT_EQ(Mp3Validator::mp3BitShredder(0xFFFFFFFF), 0x0FFFFFFFu);

    struct {
        // Version 4 answers with the MPEG 2.5 values. The rows that expect 0 try indexes 0 and 15,
        // version 3, and layers 0 and 4, for which there is no rate to give.
        uint32_t version, layer, index, kbits;
    } rates[] = {{1, 1, 14, 448}, {1, 2, 14, 384}, {1, 3, 14, 320}, {1, 3, 1, 32}, {2, 1, 14, 256}, {2, 2, 14, 160},
        {4, 3, 1, 8}, {1, 3, 0, 0}, {1, 3, 15, 0}, {3, 3, 9, 0}, {1, 0, 9, 0}, {1, 4, 9, 0}};
    for (auto r : rates)
        EXPECT_EQ(Mp3Validator::getMP3BitRateIndexValueForVersion(r.version, r.layer, r.index), r.kbits)
            << r.version << " " << r.layer << " " << r.index;
    EXPECT_EQ(Mp3Validator::getMP3SampleRateFreqForVersion(1, 0), 44100u);
    EXPECT_EQ(Mp3Validator::getMP3SampleRateFreqForVersion(2, 1), 24000u);
    EXPECT_EQ(Mp3Validator::getMP3SampleRateFreqForVersion(4, 2), 8000u);
    // Index 3 is reserved in the header, so it has no frequency.
    EXPECT_EQ(Mp3Validator::getMP3SampleRateFreqForVersion(1, 3), 0u);

    EXPECT_TRUE(IsoMediaValidators::checkMP4AtomName(0x6674797A)); // "ftyz"
    // With the check above, this tries both ends of the accepted range, 'a' and 'z'.
    EXPECT_TRUE(IsoMediaValidators::checkMOVAtomName(0x61616161));
    // The values beside the range are 0x60, just under 'a', and 0x7B, just over 'z'. The others
    // hold a capital, a bracket, a digit and a space, and the bad byte moves between positions so
    // that a check of one byte alone would fail.
    for (uint32_t bad : {0x46747970u, 0x6674795Bu, 0x66747960u, 0x66743470u, 0x66742070u, 0x7B747970u})
        EXPECT_FALSE(IsoMediaValidators::checkMP4AtomName(bad)) << std::hex << bad;
}

} // namespace
