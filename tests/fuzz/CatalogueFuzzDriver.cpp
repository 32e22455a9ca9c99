// The catalogue validators' fuzz entry driven from still images, audio and video files, TIFF and
// camera RAW files, documents and archives. Usage: see FuzzDriver.
#include "ByteBuilder.h"
#include "CameraTiffFiles.h"
#include "DocumentFiles.h"
#include "FuzzDriver.h"
#include "MediaFiles.h"
#include "RawCameraFiles.h"
#include "StillImageFiles.h"

namespace {

// Appends count frames of 417 bytes each: the 4-byte header and 413 bytes of body. That is the
// length the header itself gives, 144 * 128000 / 44100 rounded down, so a walk from frame to frame
// lands on the next header.
ByteBuilder& mpegFrames(ByteBuilder& b, int count)
{
    // The second argument differs from frame to frame, so no two calls to busy are alike.
    for (int i = 0; i < count; ++i)
        b.be32(0xFFFB9000).busy(413, uint32_t(i + 1));
    return b;
}

// What the media fixtures have no form for: MPEG audio in a WAVE file, a 64-bit atom size.
std::vector<std::vector<uint8_t>> mediaFiles()
{
    std::vector<std::vector<uint8_t>> files{MediaFiles::mp3(40), MediaFiles::mp3(30, 1000),
        MediaFiles::isoMedia("M4A ", 20000), MediaFiles::standardMidi({3000, 900}), MediaFiles::aiff(3, 900),
        MediaFiles::riff("AVI ", 3000), MediaFiles::mpegProgram(20, 2000), MediaFiles::mpegVideo(64, 48, 12, 1000),
        CameraTiffFiles::plain(false, {3000, 200}), RawCameraFiles::cr2(true).bytes, RawCameraFiles::nef(false).bytes,
        RawCameraFiles::sr2().bytes, RawCameraFiles::orf(true, "RO", false).bytes, RawCameraFiles::mrw(40, 60, 'Y').bytes};
    ByteBuilder wave;
    // The fmt chunk's 30 bytes are the 2-byte format tag, 0x55 for MP3, and 28 more.
    wave.text("RIFF").le32(12000).text("WAVEfmt ").le32(30).le16(0x55).busy(28).text("data").le32(12000);
    files.push_back(mpegFrames(wave, 30).take());
    ByteBuilder movie;
    // The ftyp atom is 24 bytes: size, type, brand, version and two compatible brands. An empty
    // 8-byte wide atom follows it.
    movie.be32(24).text("ftypqt  ").be32(0x200).text("qt  wide").be32(8).text("wide");
    // A 32-bit size of 1 says that the real size follows the type as 64 bits: 20016 is the 16-byte
    // header and 20000 bytes of data. The moov atom has the short form, 8 + 892 = 900.
    movie.be32(1).text("mdat").be32(0).be32(20016).busy(20000).be32(900).text("moov").busy(892);
    files.push_back(movie.take());
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    // The entry's two steering bytes lead each input: 512-byte sectors, the whole area.
    const std::vector<uint8_t> steering = {0, 0};
    FuzzDriver driver;
    // The elements of a braced list are const, so each is copied into file, which can then be
    // changed and moved from.
    for (auto file : {StillImageFiles::bmp(20, 20), StillImageFiles::gif(3000), StillImageFiles::gif(250, 40),
             StillImageFiles::jpeg(3000, 400, 300), StillImageFiles::jpeg(70000, 64, 64), StillImageFiles::png(3000),
             StillImageFiles::png({{"gAMA", 4}, {"IDAT", 9000}, {"IEND", 0}}), StillImageFiles::icns(4000),
             DocumentFiles::zip(70000, 10), DocumentFiles::pdf({3000, 40000}), DocumentFiles::rar4({5000, 300}),
             DocumentFiles::compoundFile(1, 2, {"Root Entry", "WordDocument"}),
             DocumentFiles::indesign({1, 2}, {2, 3}, 3, {100, 5000}),
             DocumentFiles::outlookRecord(uint16_t(300), 1234567)}) {
        file.insert(file.begin(), steering.begin(), steering.end());
        driver.seeds.push_back(std::move(file));
    }
    for (auto file : mediaFiles()) {
        file.insert(file.begin(), steering.begin(), steering.end());
        driver.seeds.push_back(std::move(file));
    }
    driver.largestRandomInput = 140000;
    driver.fromSeed = [&steering](const std::vector<uint8_t>& seed, FuzzDriver::Rng& rng) {
        // The steering bytes are taken off first, so that edits and cuts fall on the file alone.
        std::vector<uint8_t> input = FuzzDriver::mutate({seed.begin() + steering.size(), seed.end()}, rng);
        // The second byte stays 0 in three inputs of four. The braces fix the order of the rng()
        // calls from left to right, which keeps the series repeatable.
        input.insert(input.begin(), {uint8_t(rng()), uint8_t(rng() % 4 ? 0 : rng())});
        return input;
    };
    return driver.run(argc, argv);
}
