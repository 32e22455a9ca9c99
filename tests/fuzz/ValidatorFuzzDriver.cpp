// The validators' fuzz entry driven from still images of each format. Usage: see FuzzDriver.
#include "CameraTiffFiles.h"
#include "FuzzDriver.h"
#include "StillImageFiles.h"

int main(int argc, char** argv)
{
    // The entry's two steering bytes lead each input: plant nothing, no extra length.
    const std::vector<uint8_t> steering = {7, 0};
    FuzzDriver driver;
    for (auto image : {StillImageFiles::bmp(20, 20), StillImageFiles::gif(3000), StillImageFiles::gif(70000),
             StillImageFiles::jpeg(3000), StillImageFiles::jpeg(70000), StillImageFiles::png(3000),
             StillImageFiles::png(70000), StillImageFiles::psd(40, 40), StillImageFiles::psd(160, 160),
             CameraTiffFiles::plain(true, {3000}), CameraTiffFiles::plain(false, {100, 200, 300}),
             CameraTiffFiles::camera(CameraTiffFiles::Camera("SONY", "DSC-R1").withSubIFDs()),
             CameraTiffFiles::camera(CameraTiffFiles::Camera("PENTAX", "PENTAX K10D").bigEndian().chainOf(3))}) {
        image.insert(image.begin(), steering.begin(), steering.end());
        driver.seeds.push_back(std::move(image));
    }
    driver.largestRandomInput = 140000;
    driver.fromSeed = [](const std::vector<uint8_t>& seed, FuzzDriver::Rng& rng) {
        std::vector<uint8_t> input = FuzzDriver::mutate({seed.begin() + 2, seed.end()}, rng);
        // Plant nothing more than the seed's own magic, most of the time.
        uint8_t control = uint8_t(rng());
        if (rng() % 4)
            control |= 7;
        input.insert(input.begin(), {control, uint8_t(rng() % 4 ? 0 : rng())});
        return input;
    };
    return driver.run(argc, argv);
}
