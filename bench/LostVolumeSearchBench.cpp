// The lost-volume search over a 4 GiB sparse disk image holding three HFS+ volumes, in
// MB/s beside plain sequential reads of the same image in the same run: one descriptor
// and 1 MiB reads; one descriptor and reads of one search run (63 sectors); and the
// search's own reads (DMedia::readSector, which opens and closes the image each time).
//   LostVolumeSearchBench [--sector-size=512|4096] [google benchmark flags]

#include "DMedia.h"
#include "DevicePolicy.h"
#include "HfsImageBuilder.h"
#include "LostVolumeSearch.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kImageBytes = 4ull << 30;
uint32_t sectorSize = 512;

struct Image {
    std::filesystem::path folder;
    std::string path;
    uint64_t sectors = 0;

    Image()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vyn-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        path = (folder / "disk.img").string();
        std::ofstream(path, std::ios::binary).close();
        std::filesystem::resize_file(path, kImageBytes);
        sectors = kImageBytes / sectorSize;
        // Three volumes of 64 MiB at odd sectors, one of them without its primary header.
        const uint64_t starts[] = {1'000'001, 3'000'003, 6'000'007};
        for (int i = 0; i < 3; ++i) {
            HfsImageBuilder b;
            b.setSectorSize(sectorSize).setBlockSize(4096).setTotalBlocks(16384);
            b.setVolumeName("Bench " + std::to_string(i)).setVolumeCreateDate(3'600'000'000u + i);
            auto folder = b.addFolder(HfsImageBuilder::root, "Files");
            for (int f = 0; f < 2000; ++f)
                b.addFile(folder, "file" + std::to_string(f) + ".txt", std::vector<uint8_t>(100, uint8_t(f)));
            if (i == 1)
                b.damage().destroyPrimaryHeader();
            b.build(path, starts[i] * 512 / sectorSize * sectorSize);
        }
        DevicePolicy::setAcceptImageFiles(true);
        // Once through, so that every benchmark reads the holes from the page cache alike.
        std::vector<uint8_t> buffer(1 << 20);
        int fd = open(path.c_str(), O_RDONLY);
        for (uint64_t at = 0; at < kImageBytes; at += buffer.size())
            benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), off_t(at)));
        close(fd);
    }
    ~Image()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// MB/s of each benchmark, printed together at the end.
std::map<std::string, double> rates;

// Times the loop body over the whole image as often as the benchmark runs it.
template <class Body>
void overImage(benchmark::State& state, const char* name, Body body)
{
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        body();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    double rate = double(state.iterations()) * double(kImageBytes) / 1e6 / seconds;
    rates[name] = rate;
    state.counters["MB/s"] = rate;
}

Image& image()
{
    static Image i;
    return i;
}

void plainRead(benchmark::State& state, const char* name, size_t chunk)
{
    std::vector<uint8_t> buffer(chunk);
    overImage(state, name, [&] {
        int fd = open(image().path.c_str(), O_RDONLY);
        uint64_t total = 0;
        for (uint64_t at = 0; at < kImageBytes; at += chunk)
            total += uint64_t(pread(fd, buffer.data(), chunk, off_t(at)));
        close(fd);
        benchmark::DoNotOptimize(total);
    });
}

void BM_PlainRead1MiB(benchmark::State& state)
{
    plainRead(state, "plain read, 1 MiB reads", 1 << 20);
}

void BM_PlainReadRuns(benchmark::State& state)
{
    plainRead(state, "plain read, 63-sector reads", LostVolumeSearch::kSectorsPerRun * sectorSize);
}

void BM_DeviceReadRuns(benchmark::State& state)
{
    DMedia media(image().path, sectorSize, image().sectors);
    std::vector<uint8_t> buffer(LostVolumeSearch::kSectorsPerRun * sectorSize);
    overImage(state, "DMedia::readSector, 63-sector runs", [&] {
        for (uint64_t s = 0; s < image().sectors; s += LostVolumeSearch::kSectorsPerRun)
            media.readSector(s, int(std::min<uint64_t>(LostVolumeSearch::kSectorsPerRun, image().sectors - s)), buffer);
    });
}

void BM_LostVolumeSearch(benchmark::State& state)
{
    size_t found = 0;
    overImage(state, "lost-volume search", [&] {
        DMedia media(image().path, sectorSize, image().sectors);
        media.volumeScanArray = Array::make();
        ArrayRef records = Array::make();
        media.initializeForVolumeThoroughScan(Array::make({records, Array::make()}));
        found = records->count();
    });
    state.counters["volumes"] = double(found);
}

BENCHMARK(BM_PlainRead1MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlainReadRuns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DeviceReadRuns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LostVolumeSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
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
        return 2;
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    image();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%u-byte sectors, 4 GiB image, warm page cache:\n", sectorSize);
    for (const auto& [name, rate] : rates)
        std::printf("  %-36s %8.0f MB/s\n", name.c_str(), rate);
    if (rates.count("lost-volume search") && rates.count("DMedia::readSector, 63-sector runs"))
        std::printf("  search / its own reads: %.0f %%\n",
            100 * rates["lost-volume search"] / rates["DMedia::readSector, 63-sector runs"]);
    return 0;
}
