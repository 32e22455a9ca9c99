#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Runs a fuzz entry over a fixed, seeded series of random and mutated inputs, for compilers
// without libFuzzer, or writes the seeds for libFuzzer. Each entry's driver main sets it up:
//     driver [inputs]          runs that many inputs (1000 without)
//     driver --seeds DIR       writes the seeds to DIR/seeds and leaves DIR/corpus empty
class FuzzDriver {
public:
    using Rng = std::mt19937_64;

    // Whole inputs, as the entry reads them.
    std::vector<std::vector<uint8_t>> seeds;
    // One input in four is random bytes, up to this many.
    size_t largestRandomInput = 4096;
    // Makes an input from a seed; mutate() when unset.
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& seed, Rng& rng)> fromSeed;

    int run(int argc, char** argv) const;

    // A few bit flips, random bytes, 32-bit values on common bounds (either byte order) and
    // a cut.
    static std::vector<uint8_t> mutate(std::vector<uint8_t> bytes, Rng& rng);
};
