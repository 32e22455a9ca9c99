/*
 * Feeds a repeatable series of inputs to the fuzz entry linked into the same program, or writes
 * the seeds to disk instead. A single generator with a constant start value drives the choice
 * between random bytes and a seed, the seed picked and the edits made to it, so the same seeds and
 * count give the same series as long as fromSeed draws on nothing else. The entry's return value
 * is ignored: a finding has to end the process.
 */
#include "FuzzDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Values that sit on the readers' bounds.
const uint32_t kEdges[] = {0, 1, 2, 0xFF, 0xFFFF, 0x10000, 65534, 65535, 51404800, 51404801, 0x7FFFFFFF,
    0x80000000, 0xFFFFFFF0, 0xFFFFFFFF};

int writeSeeds(const std::filesystem::path& dir, const std::vector<std::vector<uint8_t>>& seeds)
{
    // Everything under dir goes, an earlier corpus included, so no seed of a longer list is left
    // behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "seeds");
    std::filesystem::create_directories(dir / "corpus");
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(dir / "seeds" / ("seed" + std::to_string(i)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
    }
    return 0;
}

} // namespace

std::vector<uint8_t> FuzzDriver::mutate(std::vector<uint8_t> bytes, Rng& rng)
{
    // Gives 0 for n = 0, where the remainder would be undefined.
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
            bool big = pick(2);
            // A value that starts in the last three bytes is cut off at the end; the input never
            // grows.
            for (int k = 0; k < 4 && at + k < bytes.size(); ++k)
                bytes[at + k] = uint8_t(v >> (8 * (big ? 3 - k : k)));
            break;
        }
        default:
            // Keeps at least one byte, so an input that was not empty stays so.
            bytes.resize(at + 1);
            break;
        }
    }
    return bytes;
}

int FuzzDriver::run(int argc, char** argv) const
{
    if (argc > 2 && std::string(argv[1]) == "--seeds")
        return writeSeeds(argv[2], seeds);
    // Text that is not a number gives 0, and so no inputs.
    long inputs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    Rng rng(0x5EED2026);
    for (long i = 0; i < inputs; ++i) {
        std::vector<uint8_t> input;
        if (i % 4 == 0 || seeds.empty()) {
            // Lengths run from 1 to largestRandomInput, which must not be 0.
            input.resize(1 + rng() % largestRandomInput);
            // One draw fills eight bytes, lowest first: 20 bytes take three draws, and the last
            // gives only four.
            for (size_t at = 0; at < input.size(); at += 8)
                for (uint64_t word = rng(), k = at; k < std::min(at + 8, input.size()); ++k, word >>= 8)
                    input[k] = uint8_t(word);
        } else {
            const auto& seed = seeds[rng() % seeds.size()];
            input = fromSeed ? fromSeed(seed, rng) : mutate(seed, rng);
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%ld inputs\n", inputs);
    return 0;
}
