// The catalogue validators' fuzz entry driven from still images and audio and video files.
// Usage: see FuzzDriver.
#include "ByteBuilder.h"
#include "FuzzDriver.h"
#include "StillImageFiles.h"

namespace {

ByteBuilder& mpegFrames(ByteBuilder& b, int count)
{
    for (int i = 0; i < count; ++i)
        b.be32(0xFFFB9000).busy(413, uint32_t(i + 1));
    return b;
}

std::vector<std::vector<uint8_t>> mediaFiles()
{
    std::vector<std::vector<uint8_t>> files;
    ByteBuilder mp3;
    files.push_back(mpegFrames(mp3, 40).take());
    ByteBuilder tagged;
    tagged.text("ID3").fill(3, 0).be32(0x00000168).busy(1000).fill(600, 0);
    files.push_back(mpegFrames(tagged, 30).take());
    ByteBuilder wave;
    wave.text("RIFF").le32(12000).text("WAVEfmt ").le32(30).le16(0x55).busy(28).text("data").le32(12000);
    files.push_back(mpegFrames(wave, 30).take());
    ByteBuilder movie;
    movie.be32(24).text("ftypM4A ").be32(0x200).text("isomiso2").be32(8).text("wide");
    movie.be32(1).text("mdat").be32(0).be32(20016).busy(20000).be32(900).text("moov").busy(892);
    files.push_back(movie.take());
    ByteBuilder midi;
    midi.text("MThd").be32(6).be16(1).be16(2).be16(96).text("MTrk").be32(3000).busy(3000);
    files.push_back(midi.text("MTrk").be32(900).busy(900).take());
    ByteBuilder aiff;
    files.push_back(aiff.text("FORM").be32(5000).text("AIFFCOMM").be32(18).busy(4982).take());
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
