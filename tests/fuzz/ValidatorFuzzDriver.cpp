// The validators' fuzz entry driven from files of each format. Usage: see FuzzDriver.
#include "CameraTiffFiles.h"
#include "FuzzDriver.h"
#include "MediaFiles.h"
#include "RawCameraFiles.h"
#include "StillImageFiles.h"

int main(int argc, char** argv)
{
    // The entry's three steering bytes lead each input: no extra length, plant nothing.
    const std::vector<uint8_t> steering = {0, 0, 0xFF};
    FuzzDriver driver;
    // A loop over a braced list needs one type for all elements. That is why the RawCameraFiles
    // results that carry more than the file are reduced to their bytes, while sigmaTiff goes in as
    // it is.
    for (auto file : {StillImageFiles::bmp(20, 20), StillImageFiles::gif(3000), StillImageFiles::gif(70000),
             StillImageFiles::jpeg(3000), StillImageFiles::jpeg(70000), StillImageFiles::png(3000),
             StillImageFiles::png(70000), StillImageFiles::psd(40, 40), StillImageFiles::psd(160, 160),
             CameraTiffFiles::plain(true, {3000}), CameraTiffFiles::plain(false, {100, 200, 300}),
             CameraTiffFiles::camera(CameraTiffFiles::Camera("SONY", "DSC-R1").withSubIFDs()),
             CameraTiffFiles::camera(CameraTiffFiles::Camera("PENTAX", "PENTAX K10D").bigEndian().chainOf(3)),
             MediaFiles::mp3(200), MediaFiles::mp3(200, 400), MediaFiles::mpegProgram(40, 2000),
             MediaFiles::mpegVideo(64, 48, 30, 3000), MediaFiles::isoMedia("qt  ", 70000),
             MediaFiles::isoAtoms("isom", 80, 1000), MediaFiles::isoMedia("M4A ", 3000), MediaFiles::amr(300, false),
             MediaFiles::amr(1200, true), MediaFiles::aiff(80, 1000), MediaFiles::standardMidi({30000, 50000}),
             MediaFiles::riffMidi(5000), MediaFiles::riff("WAVE", 5000), MediaFiles::riff("AVI ", 12000),
             MediaFiles::realAudio(3000, 50), MediaFiles::realMedia(3000), MediaFiles::realMediaChunks(80, 1000),
             RawCameraFiles::arw().bytes, RawCameraFiles::arwA100().bytes, RawCameraFiles::sr2().bytes,
             RawCameraFiles::kdc(true).bytes, RawCameraFiles::k25(false).bytes, RawCameraFiles::dcr().bytes,
             RawCameraFiles::pef().bytes, RawCameraFiles::dng("PENTAX Corporation", "PENTAX *ist D").bytes,
             RawCameraFiles::crw(true, 4096).bytes, RawCameraFiles::raf(true).bytes,
             RawCameraFiles::mrw(40, 60, 'Y').bytes, RawCameraFiles::cr2(true).bytes, RawCameraFiles::nef(false).bytes,
             RawCameraFiles::orf(true, "RO", false).bytes, RawCameraFiles::orf(false, "RS", true, 4000).bytes,
             RawCameraFiles::rw2(true).bytes, RawCameraFiles::rw2(false, "LEICA").bytes,
             RawCameraFiles::threefr(true).bytes, RawCameraFiles::x3f().bytes, RawCameraFiles::sigmaTiff(false)}) {
        // Without these three bytes the entry would take the start of the file for its steering
        // and see the format's magic cut off.
        file.insert(file.begin(), steering.begin(), steering.end());
        driver.seeds.push_back(std::move(file));
    }
    // Purely random inputs do not pass through fromSeed, so their steering bytes are random too.
    // The third plants a magic when it is below 30, the length of the entry's list, which is about
    // one input in nine.
    driver.largestRandomInput = 140000;
    driver.fromSeed = [&steering](const std::vector<uint8_t>& seed, FuzzDriver::Rng& rng) {
        // mutate() leaves at least one byte of a seed's file, so with the three steering bytes the
        // input has the four that the entry asks for.
        std::vector<uint8_t> input = FuzzDriver::mutate({seed.begin() + steering.size(), seed.end()}, rng);
        // Plant nothing more than the seed's own magic, most of the time.
        uint8_t magic = rng() % 4 ? 0xFF : uint8_t(rng());
        // The first byte is random in every input. 0x15, for example, sets bit 0 for 4096-byte
        // sectors and bit 2 for a stop request, which comes at read 1 + (0x15 >> 3) = 3. The
        // second is 0 in three inputs of four; otherwise 18, say, repeats a short file until the
        // device has 18 * 4096 = 73728 bytes.
        input.insert(input.begin(), {uint8_t(rng()), uint8_t(rng() % 4 ? 0 : rng()), magic});
        return input;
    };
    return driver.run(argc, argv);
}
