#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The MB/s of benchmarks that each go once over the same disk image, kept to be printed
// together beside a plain read of the image, and the --sector-size=512|4096 argument those
// benchmarks share.
class ImageRates {
public:
    explicit ImageRates(uint64_t imageBytes) : imageBytes_(imageBytes) {}

    // Times body, one pass over the image, as often as the benchmark runs it.
    template <class Body>
    void over(benchmark::State& state, const std::string& name, Body body)
    {
        double seconds = 0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            body();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        record(state, name, seconds);
    }
    // The rate of the benchmark's passes, timed by the caller.
    void record(benchmark::State& state, const std::string& name, double seconds)
    {
        double rate = double(state.iterations()) * double(imageBytes_) / 1e6 / seconds;
        rates_[name] = rate;
        state.counters["MB/s"] = rate;
    }

    // One descriptor, reads of chunk bytes from the start to the end.
    void plainRead(benchmark::State& state, const std::string& name, const std::string& path, size_t chunk)
    {
        std::vector<uint8_t> buffer(chunk);
        over(state, name, [&] { benchmark::DoNotOptimize(readThrough(path, imageBytes_, buffer)); });
    }

    // Once through, so that every benchmark reads the image's holes from the page cache alike.
    static void warm(const std::string& path, uint64_t bytes)
    {
        std::vector<uint8_t> buffer(1 << 20);
        benchmark::DoNotOptimize(readThrough(path, bytes, buffer));
    }

    bool has(const std::string& name) const { return rates_.count(name) != 0; }
    double rate(const std::string& name) const { return rates_.at(name); }
    void print() const
    {
        for (const auto& [name, rate] : rates_)
            std::printf("  %-36s %8.0f MB/s\n", name.c_str(), rate);
    }

    // Takes --sector-size out of the arguments into sectorSize, gives the rest to the
    // benchmark library, makes the image (prepare) and runs the benchmarks; false, after
    // saying so, for a size other than 512 or 4096.
    template <class Prepare>
    static bool run(int argc, char** argv, uint32_t& sectorSize, Prepare prepare)
    {
        if (!initialize(argc, argv, sectorSize))
            return false;
        prepare();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return true;
    }

private:
    static bool initialize(int argc, char** argv, uint32_t& sectorSize)
    {
        std::vector<char*> rest;
        for (int i = 0; i < argc; ++i) {
            if (std::strncmp(argv[i], "--sector-size=", 14) == 0)
                sectorSize = uint32_t(std::strtoul(argv[i] + 14, nullptr, 10));
            else
                rest.push_back(argv[i]);
        }
        if (sectorSize != 512 && sectorSize != 4096) {
            std::fprintf(stderr, "--sector-size must be 512 or 4096\n");
            return false;
        }
        int n = int(rest.size());
        benchmark::Initialize(&n, rest.data());
        return true;
    }

    static uint64_t readThrough(const std::string& path, uint64_t bytes, std::vector<uint8_t>& buffer)
    {
        int fd = open(path.c_str(), O_RDONLY);
        uint64_t total = 0;
        for (uint64_t at = 0; at < bytes; at += buffer.size())
            total += uint64_t(pread(fd, buffer.data(), buffer.size(), off_t(at)));
        close(fd);
        return total;
    }

    uint64_t imageBytes_;
    std::map<std::string, double> rates_;
};
