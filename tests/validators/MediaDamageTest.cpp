// Damaged copies of good audio and video files: cut short, with lengths that would wrap in
// 32 bits, with structures of length 0, with odd AIFF chunks and 64-bit atom sizes. Every
// walk ends, with the length its rules give for what is left. (Failed reads and stop
// requests mid-walk: MediaWalkEndTest.)
#include "ByteBuilder.h"
#include "MediaFiles.h"
#include "ValidatorTest.h"

#include <functional>

namespace {

// Feeds broken audio and video files to the validators and compares the length each reports with
// the one in a table. A row names a validator class, a function that builds the file and the
// expected length; the test builds the file once and carves it at both sector sizes. Files from
// the shared builders are shortened by cut or get one length field overwritten by patchBE32 or
// patchLE32, while others are written out byte by byte. The patches use fixed offsets, so a change
// in the builders' layout would make them hit other fields.
struct DamageCase {
    const char* name;
    const char* className;
    std::function<std::vector<uint8_t>()> file;
    // An empty optional means the file is not taken at all; 0 is a different outcome, a file whose
    // header is accepted but whose walk yields no length.
    std::optional<uint64_t> length;
    // The length also takes a sector.
    bool addsSector = false;
};

// GoogleTest finds this by its name and signature and prints the case's name in failures instead
// of a dump of the struct's bytes.
void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class MediaDamageTest : public ValidatorTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(MediaDamageTest, EndsWithTheLengthOfWhatIsLeft)
{
    const DamageCase& c = GetParam();
    auto file = c.file();
    for (uint32_t bytesPerSector : {512u, 4096u}) {
        SCOPED_TRACE(bytesPerSector);
        // A fresh copy for each sector size; adding to c.length itself would not compile, and a
        // copy kept across the loop would carry the 512 into the 4096 round.
        auto expected = c.length;
        if (expected && c.addsSector)
            *expected += bytesPerSector;
        EXPECT_EQ(carveFile(c.className, file, bytesPerSector), expected);
    }
}

std::vector<uint8_t> cut(std::vector<uint8_t> file, size_t size)
{
    // Only ever used to shorten: a size above the file's would append zeros instead.
    file.resize(size);
    return file;
}

std::vector<uint8_t> patchBE32(std::vector<uint8_t> file, size_t at, uint32_t value)
{
    // The file goes in first, so that the four bytes at offset at replace what is there and the
    // size stays the same.
    ByteBuilder b;
    b.bytes(file);
    b.putBE32(at, value);
    return b.take();
}

std::vector<uint8_t> patchLE32(std::vector<uint8_t> file, size_t at, uint32_t value)
{
    ByteBuilder b;
    b.bytes(file);
    b.putLE32(at, value);
    return b.take();
}

// COMM at 12, SSND at 38, the next chunk's header at 100046.
std::vector<uint8_t> aiff()
{
    return MediaFiles::aiff({{"COMM", 18}, {"SSND", 100000}});
}

// Several rows sit on both sides of a limit. A RIFF size of 0xFFFFFFF0 gives 0xFFFFFFF8, the size
// plus its 8-byte header, while 0xFFFFFFF1 gives 0; an RM chunk of 0x7F5C28F5 is counted, one of
// 0x7F5C28F6 ends the walk at 18, where it starts. For the cut MP3, 150 frames end at 62550, so 50
// bytes of frame 151 are left and it counts in full. The names become test names and must be
// unique, of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Damage, MediaDamageTest,
    ::testing::Values(
        // Cut short: the structure whose header is left is counted whole.
        DamageCase{
            "mp3_cut_in_a_frame", "Mp3FileCheck", [] { return cut(MediaFiles::mp3(300), 62600); }, 151 * 417 + 6, true},
        DamageCase{"amr_cut_in_a_frame", "AmrFileCheck", [] { return cut(MediaFiles::amr(3000, false), 50000); },
            6 + 1563 * 32},
        DamageCase{"midi_cut_in_its_first_track", "MidFileCheck",
            [] {
                // The first track runs from 14 to 14 + 8 + 40000 = 40022, so the cut at 30000
                // falls inside it and the second track is gone.
                return cut(MediaFiles::standardMidi({40000, 40000}), 30000);
            },
            40022 + 512},
        DamageCase{"mpeg_program_cut_in_a_packet", "MpgFileCheck",
            [] { return cut(MediaFiles::mpegProgram(40, 2000), 40000); }, 40375 + 101},
        DamageCase{"mp4_cut_in_its_mdat", "Mp4FileCheck",
            [] { return cut(MediaFiles::isoMedia("isom", 100000), 50000); }, 100040 + 512},
        DamageCase{"aiff_cut_before_its_sound", "AifFileCheck", [] { return cut(aiff(), 30); }, std::nullopt},
        // Lengths that wrap in 32 bits.
        DamageCase{
            "aiff_chunk_of_0xFFFFFFF8", "AifFileCheck", [] { return patchBE32(aiff(), 42, 0xFFFFFFF8); }, 0x3C00000},
        DamageCase{
            "aiff_chunk_of_0xFFFFFFFF", "AifFileCheck", [] { return patchBE32(aiff(), 42, 0xFFFFFFFF); }, 0x3C00000},
        DamageCase{
            "aiff_chunk_past_2_GiB", "AifFileCheck", [] { return patchBE32(aiff(), 42, 0x80000000); }, 0x3C00200},
        DamageCase{"midi_track_of_0xFFFFFFF8", "MidFileCheck",
            [] {
                // Offset 18 is the first track's length field, behind the 14-byte file header and
                // the 4-byte track tag. Adding the 8-byte track header to 0xFFFFFFF8 would give 0
                // in 32 bits.
                return patchBE32(MediaFiles::standardMidi({40000, 40000}), 18, 0xFFFFFFF8);
            },
            0xF00000},
        DamageCase{"riff_midi_of_0xFFFFFFF8", "MidFileCheck",
            [] { return patchLE32(MediaFiles::riffMidi(10000), 4, 0xFFFFFFF8); }, 0xF00000},
        DamageCase{"mov_atom_of_0xFFFFFFFF", "MovFileCheck",
            [] { return patchBE32(MediaFiles::isoMedia("qt  ", 100000), 32, 0xFFFFFFFF); }, 32},
        DamageCase{"rm_chunk_past_its_cap", "RmFileCheck",
            [] { return patchBE32(MediaFiles::realMedia(100000), 18 + 4, 0x7F5C28F6); }, 18},
        DamageCase{"rm_chunk_of_its_cap", "RmFileCheck",
            [] { return patchBE32(MediaFiles::realMedia(100000), 18 + 4, 0x7F5C28F5); }, 18 + 0x7F5C28F5},
        DamageCase{"ra_length_past_its_cap", "RaFileCheck",
            [] { return patchBE32(MediaFiles::realAudio(1000), 12, 0x7F5C28F5 - 15); }, 0},
        DamageCase{"ra_tag_past_its_cap", "RaFileCheck",
            [] {
                auto file = MediaFiles::realAudio(1000, 100);
                // The tag is the last 108 bytes, an 8-byte header and 100 bytes of content, so its
                // length field lies 104 from the end. Only the header is expected to count on top
                // of the untagged file.
                return patchBE32(file, file.size() - 104, 0xFFFFFFF8);
            },
            MediaFiles::realAudio(1000).size() + 8},
        DamageCase{"wav_riff_size_of_0xFFFFFFF1", "WavFileCheck",
            [] { return patchLE32(MediaFiles::riff("WAVE", 5000), 4, 0xFFFFFFF1); }, 0},
        DamageCase{"wav_riff_size_of_0xFFFFFFF0", "WavFileCheck",
            [] { return patchLE32(MediaFiles::riff("WAVE", 5000), 4, 0xFFFFFFF0); }, 0xFFFFFFF8},
        DamageCase{"id3_size_not_synchsafe", "Mp3FileCheck",
            [] { return patchBE32(MediaFiles::mp3(30, 1000), 6, 0xFFFFFFFF); }, 0},
        // Structures of length 0.
        DamageCase{"aiff_chunk_of_length_0", "AifFileCheck", [] { return patchBE32(aiff(), 42, 0); }, 512},
        DamageCase{"rm_chunk_of_length_0", "RmFileCheck",
            [] { return patchBE32(MediaFiles::realMedia(100000), 18 + 4, 0); }, 18},
        DamageCase{"m4a_atom_of_size_0", "M4aFileCheck",
            [] { return patchBE32(MediaFiles::isoMedia("M4A ", 100000), 32, 0); }, 512},
        DamageCase{"mov_atom_of_size_0", "MovFileCheck",
            [] { return patchBE32(MediaFiles::isoMedia("qt  ", 100000), 32, 0); }, 0},
        DamageCase{"midi_track_of_length_0", "MidFileCheck",
            [] {
                return patchBE32(MediaFiles::standardMidi({5000, 5000}), 18, 0);
            },
            0},
        // Odd AIFF chunks: a pad byte follows each.
        DamageCase{"aiff_odd_sound_chunk", "AifFileCheck",
            [] {
                // 99999 is odd, so SSND takes 8 + 99999 + 1 = 100008 bytes. Without the pad byte
                // the walk would look for MARK one byte too early.
                return MediaFiles::aiff({{"COMM", 18}, {"SSND", 99999}, {"MARK", 1000}});
            },
            26 + 100008 + 1008 + 512},
        // A 64-bit atom size.
        DamageCase{"mp4_mdat_of_64_bit_size", "Mp4FileCheck",
            [] {
                ByteBuilder b;
                b.be32(24).text("ftyp").text("isom").be32(0x200).text("isom").text("mp41");
                // A 32-bit size of 1 says that a 64-bit size follows the type, here as a high half
                // of 0 and a low half of 100016: 16 bytes of header and 100000 of data.
                b.be32(1).text("mdat").be32(0).be32(100016).busy(100000);
                // An atom of a bare header behind the mdat: its 8 bytes are in the expected
                // length, which shows that the walk landed right after the 64-bit atom.
                b.be32(8).text("free");
                return b.take();
            },
            24 + 100016 + 8 + 512},
        DamageCase{"mp4_mdat_of_64_bit_size_below_its_header", "Mp4FileCheck",
            [] {
                ByteBuilder b;
                b.be32(24).text("ftyp").text("isom").be32(0x200).text("isom").text("mp41");
                // The 64-bit size is 0, less than the 16 bytes its own header takes, so stepping
                // by it would never move the walk forward.
                b.be32(1).text("mdat").be32(0).be32(0).busy(100000);
                return b.take();
            },
            0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
