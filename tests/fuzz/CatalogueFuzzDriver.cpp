// The catalogue validators' fuzz entry driven from still images, documents and archives. Usage: see FuzzDriver.
#include "DocumentFiles.h"
#include "FuzzDriver.h"
#include "StillImageFiles.h"

int main(int argc, char** argv)
{
    // The entry's two steering bytes lead each input: 512-byte sectors, the whole area.
    const std::vector<uint8_t> steering = {0, 0};
    FuzzDriver driver;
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
    driver.largestRandomInput = 140000;
    driver.fromSeed = [&steering](const std::vector<uint8_t>& seed, FuzzDriver::Rng& rng) {
        std::vector<uint8_t> input = FuzzDriver::mutate({seed.begin() + steering.size(), seed.end()}, rng);
        input.insert(input.begin(), {uint8_t(rng()), uint8_t(rng() % 4 ? 0 : rng())});
        return input;
    };
    return driver.run(argc, argv);
}
