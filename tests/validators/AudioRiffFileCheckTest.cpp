// The rules of the AMR, AIFF, MIDI, WAV, AVI, RealAudio and RealMedia validators.
#include "ByteBuilder.h"
#include "MediaFiles.h"
#include "ValidatorTest.h"

namespace {

// A length of 0 is not nullopt: the header test passed, but the length rules found nothing to
// carve, as with a WAV whose RIFF size is one below its minimum.
struct RuleCase {
    const char* name;
    const char* className;
    std::vector<uint8_t> file;
    // nullopt: the header test says no.
    std::optional<uint64_t> length;
};

class AudioRiffTest : public ValidatorTest {
protected:
    // Compares the optionals themselves, so 0 and nullopt never pass for each other. EXPECT_EQ
    // lets the rows after a failing one still run.
    void expect(std::initializer_list<RuleCase> cases)
    {
        for (const RuleCase& c : cases)
            EXPECT_EQ(carveFile(c.className, c.file), c.length) << c.name;
    }
};

std::vector<uint8_t> bytesOf(std::initializer_list<std::string_view> parts)
{
    ByteBuilder b;
    for (auto part : parts)
        b.text(part);
    return b.take();
}

TEST_F(AudioRiffTest, RiffSizesAreTheLengthsWithinTheirBounds)
{
    // The length is the RIFF size plus the 8 bytes before the counted part: 4096 + 8 = 4104. The
    // minimum applies to the size field, not to the total, so 4095 gives 0.
    expect({
        {"WAV of RIFF size 4095", "WavFileCheck", MediaFiles::riff("WAVE", 4095), 0},
        {"WAV of RIFF size 4096", "WavFileCheck", MediaFiles::riff("WAVE", 4096), 4104},
        {"AVI of RIFF size 10,239", "AviFileCheck", MediaFiles::riff("AVI ", 10239), 0},
        {"AVI of RIFF size 10,240", "AviFileCheck", MediaFiles::riff("AVI ", 10240), 10248},
        {"RIFF WAVE is no AVI", "AviFileCheck", MediaFiles::riff("WAVE", 10240), std::nullopt},
        {"AVI without its LIST is none", "AviFileCheck", bytesOf({"RIFF", "\x10\x27\0\0", "AVI JUNK"}), std::nullopt},
        {"RIFF AVI is no WAV", "WavFileCheck", MediaFiles::riff("AVI ", 10240), std::nullopt},
    });
}

TEST_F(AudioRiffTest, AmrFramesAreCountedByTheirHeaderBytes)
{
    auto amr = [](bool wide, std::initializer_list<uint8_t> headers) {
        ByteBuilder b;
        b.text(wide ? "#!AMR-WB\n" : "#!AMR\n");
        // The 70 bytes after each header exceed the longest frame used here, 61 bytes, so the end
        // of the file is not what stops the walk.
        for (uint8_t h : headers)
            b.u8(h).busy(70);
        return b.take();
    };
    // A frame's length includes its header byte, so it must be at least 1.
    auto withFrames = [](std::vector<uint8_t> file, std::initializer_list<std::pair<uint8_t, size_t>> frames) {
        ByteBuilder b;
        b.bytes(file);
        for (auto [header, length] : frames)
            b.u8(header).busy(length - 1);
        return b.take();
    };
    // Each length is the magic line, 6 bytes or 9 for wide band, plus the counted frames. Bits 3
    // to 6 of a header byte are the frame type and bit 2 the quality: 0x44 is type 8, a frame of
    // 61 bytes in wide band only, and 0x38 is 0x3C with the quality bit cleared, so that walk
    // stops at 6 + 32 = 38.
    expect({
        {"a first frame without data", "AmrFileCheck", amr(false, {0x7C}), 6},
        {"wide band: the magic line alone", "AmrFileCheck", amr(true, {0x7C}), 9},
        {"narrow band has no frame 0x44", "AmrFileCheck", amr(false, {0x44}), 6},
        {"wide band: frame 0x44 is 61 bytes", "AmrFileCheck",
            withFrames(amr(true, {}), {{0x44, 61}, {0x04, 18}, {0x3C, 59}}), 9 + 61 + 18 + 59},
        {"narrow band frames", "AmrFileCheck",
            withFrames(amr(false, {}),
                {{0x04, 13}, {0x0C, 14}, {0x14, 16}, {0x1C, 18}, {0x24, 20}, {0x2C, 21}, {0x34, 27}, {0x3C, 32}}),
            6 + 13 + 14 + 16 + 18 + 20 + 21 + 27 + 32},
        {"a bad-quality frame ends the walk", "AmrFileCheck", withFrames(amr(false, {}), {{0x3C, 32}, {0x38, 32}}),
            6 + 32},
        {"the magic line without its newline is narrow band", "AmrFileCheck",
            withFrames(bytesOf({"#!AMR-WBX"}), {{0x3C, 32}}), 6},
        {"not AMR", "AmrFileCheck", bytesOf({"#!AMX\n"}), std::nullopt},
    });
}

TEST_F(AudioRiffTest, AiffChunksAreSteppedWithTheirPadBytes)
{
    // A chunk advances by its 8-byte header, its data and a pad byte if the length is odd: 5 gives
    // 14, 999 gives 1008, 1001 gives 1010. Without the pad the next chunk's name would be read one
    // byte early.
    expect({
        // The header test wants a known chunk after the first.
        {"one COMM chunk of 18 bytes after FVER", "AifFileCheck", MediaFiles::aiff({{"FVER", 4}, {"COMM", 18}}), 512},
        {"one COMM chunk of 18 bytes alone", "AifFileCheck", MediaFiles::aiff({{"COMM", 18}}), std::nullopt},
        // 12 + 26 + 14 + 1000 + 8.
        {"a NAME of 5 bytes advances 14", "AifFileCheck", MediaFiles::aiff({{"COMM", 18}, {"NAME", 5}, {"SSND", 1000}}),
            26 + 14 + 1008 + 512},
        {"a NAME of 4 bytes advances 12", "AifFileCheck", MediaFiles::aiff({{"COMM", 18}, {"NAME", 4}, {"SSND", 1000}}),
            26 + 12 + 1008 + 512},
        {"any chunk of odd length has its pad byte", "AifFileCheck",
            MediaFiles::aiff({{"COMM", 18}, {"APPL", 999}, {"SSND", 1000}}), 26 + 1008 + 1008 + 512},
        {"a first chunk of odd length", "AifFileCheck",
            MediaFiles::aiff({{"ANNO", 1001}, {"COMM", 18}, {"SSND", 1000}}), 1010 + 26 + 1008 + 512},
        {"an unknown second chunk", "AifFileCheck", MediaFiles::aiff({{"COMM", 18}, {"JUNK", 18}}), std::nullopt},
        {"not AIFF", "AifFileCheck",
            [] {
                auto f = MediaFiles::aiff({{"COMM", 18}, {"SSND", 8}});
                // Byte 9 lies in the form type at offset 8; the FORM name and the chunks stay
                // valid.
                f[9] = 'X';
                return f;
            }(),
            std::nullopt},
    });
}

TEST_F(AudioRiffTest, MidiTracksAreSummedAndRiffMidiTakesItsRiffSize)
{
    // Raises the big-endian track count at offset 10 to one more than the tracks present, so the
    // walk looks for an MTrk that is not there.
    auto withoutLastTrack = [](std::vector<uint32_t> tracks) {
        auto file = MediaFiles::standardMidi(tracks);
        ByteBuilder b;
        b.bytes(file);
        b.putBE16(10, uint16_t(tracks.size() + 1));
        return b.take();
    };
    // The header takes 14 bytes and each track 8 plus its data: 14 + 2008 + 2978 = 5000. Totals
    // below 4096 give 0, for RIFF MIDI too, where 4088 + 8 just reaches it. A missing MTrk adds
    // 512 to the place reached: 5000 becomes 5512.
    expect({
        {"no tracks", "MidFileCheck",
            [] {
                auto f = MediaFiles::standardMidi({100});
                // The MTrk at 14 remains, so the header test still passes and the answer is 0, not
                // nullopt.
                f[10] = f[11] = 0;
                return f;
            }(),
            0},
        {"tracks ending at 3000 bytes", "MidFileCheck", MediaFiles::standardMidi({1000, 1970}), 0},
        {"tracks ending at 5000 bytes", "MidFileCheck", MediaFiles::standardMidi({2000, 2970}), 5000},
        {"the second MTrk missing after 5000 bytes", "MidFileCheck", withoutLastTrack({4978}), 5512},
        {"an MTrk missing before 4096 bytes", "MidFileCheck", withoutLastTrack({3000}), 0},
        {"a track of length 0", "MidFileCheck", MediaFiles::standardMidi({0, 5000}), 14 + 8 + 5008},
        {"RIFF MIDI of RIFF size 10,000", "MidFileCheck", MediaFiles::riffMidi(10000), 10008},
        {"RIFF MIDI of RIFF size 4087", "MidFileCheck", MediaFiles::riffMidi(4087), 0},
        {"RIFF MIDI of RIFF size 4088", "MidFileCheck", MediaFiles::riffMidi(4088), 4096},
        {"MThd without an MTrk at 14", "MidFileCheck",
            bytesOf({"MThd", std::string_view("\0\0\0\6\0\1\0\1\0\x60", 10), "MTrx"}), std::nullopt},
    });
}

TEST_F(AudioRiffTest, RealAudioAndRealMediaHeaders)
{
    auto ra3 = [] {
        ByteBuilder b;
        // The magic, two 16-bit fields and 4 zeros fill 12 bytes, which puts the 1000 at offset
        // 12.
        b.u8('.').text("ra").u8(0xFD).be16(3).be16(100).fill(4, 0).be32(1000).busy(1100);
        return b.take();
    };
    auto version = [](std::vector<uint8_t> file, uint16_t v) {
        file[5] = uint8_t(v);
        return file;
    };
    expect({
        // Version 3 keeps no length at 12 the way version 4 does; the rule reads it there.
        {"RealAudio 3", "RaFileCheck", ra3(), 1000 + 16},
        {"RealAudio 5", "RaFileCheck", version(MediaFiles::realAudio(1000), 5), std::nullopt},
        {"RealAudio 4 without .ra4", "RaFileCheck",
            [] {
                auto f = MediaFiles::realAudio(1000);
                f[9] = 'x';
                return f;
            }(),
            std::nullopt},
        {"a RaTC tag of 100 bytes", "RaFileCheck", MediaFiles::realAudio(1000, 100),
            MediaFiles::realAudio(1000).size() + 108},
        {"RealMedia whose header chunk is not 18 bytes", "RmFileCheck",
            [] {
                auto f = MediaFiles::realMedia(1000);
                // Byte 7 is the low byte of the big-endian chunk length at offset 4, which has to
                // be 18.
                f[7] = 19;
                return f;
            }(),
            std::nullopt},
        {"a RealMedia chunk of length 0 ends the walk", "RmFileCheck",
            [] {
                ByteBuilder b;
                b.bytes(MediaFiles::realMediaChunks(3, 1000));
                b.text("DATA").be32(0).busy(1000);
                return b.take();
            }(),
            18 + 3000},
    });
}

} // namespace
