// Runs the fuzz entry over a fixed, seeded series of random and mutated inputs, for
// compilers without libFuzzer. Usage: validator_fuzz_driver [inputs]
// With --seeds DIR it writes the seed inputs to DIR/seeds for libFuzzer instead, and
// leaves DIR/corpus empty for what libFuzzer adds.
#include "CameraTiffFiles.h"
#include "MediaFiles.h"
#include "RawCameraFiles.h"
#include "StillImageFiles.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Values that sit on the walks' bounds.
const uint32_t kEdges[] = {0, 1, 2, 0xFF, 0xFFFF, 0x10000, 65534, 65535, 51404800, 51404801, 0x7FFFFFFF,
    0x80000000, 0xFFFFFFF0, 0xFFFFFFFF};

std::vector<uint8_t> mutate(std::vector<uint8_t> bytes, std::mt19937_64& rng)
{
    auto pick = [&](uint64_t n) { return n ? rng() % n : 0; };
    int edits = 1 + int(pick(8));
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        size_t at = pick(bytes.size());
        switch (pick(4)) {
        case 0:
            bytes[at] ^= uint8_t(1u << pick(8));
            break;
        case 1:
            bytes[at] = uint8_t(rng());
            break;
        case 2: {
            uint32_t v = kEdges[pick(std::size(kEdges))];
            for (int k = 0; k < 4 && at + k < bytes.size(); ++k)
                bytes[at + k] = uint8_t(v >> (8 * (pick(2) ? k : 3 - k)));
            break;
        }
        default:
            bytes.resize(at + 1);
            break;
        }
    }
    return bytes;
}

} // namespace

int writeSeeds(const std::filesystem::path& dir, const std::vector<std::vector<uint8_t>>& seeds)
{
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "seeds");
    std::filesystem::create_directories(dir / "corpus");
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(dir / "seeds" / ("seed" + std::to_string(i)), std::ios::binary);
        const char steering[] = {0, 0, char(0xFF)}; // no extra length, plant nothing
        out.write(steering, 3);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
    }
    return 0;
}

int main(int argc, char** argv)
{
    const std::vector<std::vector<uint8_t>> seeds = {StillImageFiles::bmp(20, 20), StillImageFiles::gif(3000),
        StillImageFiles::gif(70000), StillImageFiles::jpeg(3000), StillImageFiles::jpeg(70000), StillImageFiles::png(3000),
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
        RawCameraFiles::mrw(40, 60, 'Y').bytes};
    if (argc > 2 && std::string(argv[1]) == "--seeds")
        return writeSeeds(argv[2], seeds);
    long inputs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    std::mt19937_64 rng(0x5EED2026);
    for (long i = 0; i < inputs; ++i) {
        std::vector<uint8_t> input;
        if (i % 4 == 0) {
            input.resize(1 + rng() % 140000);
            for (size_t at = 0; at < input.size(); at += 8)
                for (uint64_t word = rng(), k = at; k < std::min(at + 8, input.size()); ++k, word >>= 8)
                    input[k] = uint8_t(word);
        } else {
            input = mutate(seeds[rng() % seeds.size()], rng);
            // Plant nothing more than the seed's own magic, most of the time.
            uint8_t magic = rng() % 4 ? 0xFF : uint8_t(rng());
            input.insert(input.begin(), {uint8_t(rng()), uint8_t(rng() % 4 ? 0 : rng()), magic});
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%ld inputs\n", inputs);
    return 0;
}
