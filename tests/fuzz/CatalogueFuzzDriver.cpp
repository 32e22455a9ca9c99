// The catalogue validators' fuzz entry driven from still images and audio and video files.
// Usage: see FuzzDriver.
#include "ByteBuilder.h"
#include "FuzzDriver.h"
#include "MediaFiles.h"
#include "StillImageFiles.h"

namespace {

ByteBuilder& mpegFrames(ByteBuilder& b, int count)
{
    for (int i = 0; i < count; ++i)
        b.be32(0xFFFB9000).busy(413, uint32_t(i + 1));
    return b;
}

// What the media fixtures have no form for: MPEG audio in a WAVE file, a 64-bit atom size.
std::vector<std::vector<uint8_t>> mediaFiles()
{
    std::vector<std::vector<uint8_t>> files{MediaFiles::mp3(40), MediaFiles::mp3(30, 1000),
        MediaFiles::isoMedia("M4A ", 20000), MediaFiles::standardMidi({3000, 900}), MediaFiles::aiff(3, 900),
        MediaFiles::riff("AVI ", 3000)};
    ByteBuilder wave;
    wave.text("RIFF").le32(12000).text("WAVEfmt ").le32(30).le16(0x55).busy(28).text("data").le32(12000);
    files.push_back(mpegFrames(wave, 30).take());
    ByteBuilder movie;
    movie.be32(24).text("ftypqt  ").be32(0x200).text("qt  wide").be32(8).text("wide");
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
    for (auto file : {StillImageFiles::bmp(20, 20), StillImageFiles::gif(3000), StillImageFiles::gif(250, 40),
             StillImageFiles::jpeg(3000, 400, 300), StillImageFiles::jpeg(70000, 64, 64), StillImageFiles::png(3000),
             StillImageFiles::png({{"gAMA", 4}, {"IDAT", 9000}, {"IEND", 0}}), StillImageFiles::icns(4000)}) {
        file.insert(file.begin(), steering.begin(), steering.end());
        driver.seeds.push_back(std::move(file));
    }
    for (auto file : mediaFiles()) {
        file.insert(file.begin(), steering.begin(), steering.end());
        driver.seeds.push_back(std::move(file));
    }
    driver.largestRandomInput = 140000;
    driver.fromSeed = [&steering](const std::vector<uint8_t>& seed, FuzzDriver::Rng& rng) {
        std::vector<uint8_t> input = FuzzDriver::mutate({seed.begin() + steering.size(), seed.end()}, rng);
        input.insert(input.begin(), {uint8_t(rng()), uint8_t(rng() % 4 ? 0 : rng())});
        return input;
    };
    return driver.run(argc, argv);
}
