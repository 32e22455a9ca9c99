// The advanced scan's catalog-fragment search (makeAdvTree) over a 4 GiB sparse builder
// volume whose free space holds 4,000 leaf nodes of an older catalog, in MB/s beside a plain
// sequential read of the same image in the same run (one descriptor, 1 MiB reads) and the
// search's own chunk size read plainly (63 sectors).
//   CatalogFragmentSearchBench [--sector-size=512|4096] [google benchmark flags]

#include "DevicePolicy.h"
#include "HfsImageBuilder.h"
#include "NewDirStore.h"
#include "Volume.h"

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
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kImageBytes = 4ull << 30;
constexpr uint32_t kBlock = 4096;
constexpr int kStrays = 4000;
uint32_t sectorSize = 512;

struct Image {
    std::filesystem::path folder;
    std::string path;
    uint64_t sectors = 0;
    size_t oldEntries = 0;

    Image()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vyn-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        path = (folder / "volume.img").string();
        sectors = kImageBytes / sectorSize;

        // The older catalog: 3,000 files in 30 folders, 8 KiB nodes.
        HfsImageBuilder old;
        old.setSectorSize(sectorSize).setBlockSize(kBlock);
        for (int d = 0; d < 30; ++d) {
            auto folder = old.addFolder(HfsImageBuilder::root, "old folder " + std::to_string(d));
            for (int f = 0; f < 100; ++f)
                old.addFile(folder, "old file " + std::to_string(f) + ".jpg", std::vector<uint8_t>(100, uint8_t(f)));
        }
        std::vector<uint8_t> oldImage;
        HfsImageLayout oldLayout = old.build(oldImage);
        oldEntries = oldLayout.entries.size() - 1;

        // The volume now: a few files, the old leaves scattered over its free blocks.
        HfsImageBuilder b;
        b.setSectorSize(sectorSize).setBlockSize(kBlock).setVolumeBytes(kImageBytes).setVolumeName("Bench");
        auto live = b.addFolder(HfsImageBuilder::root, "Live");
        for (int f = 0; f < 100; ++f)
            b.addFile(live, "live " + std::to_string(f), std::vector<uint8_t>(5000, uint8_t(f)));
        // Evenly spread from 16 MiB on, each moved by up to half the gap.
        std::mt19937 random(17);
        const uint64_t gap = (kImageBytes / kBlock - 8192) / kStrays;
        std::uniform_int_distribution<uint64_t> jitter(0, gap / 2);
        const std::vector<uint32_t>& leaves = oldLayout.catalog.leafNodes;
        const uint32_t nodeSize = oldLayout.catalog.nodeSize;
        for (int i = 0; i < kStrays; ++i) {
            const uint64_t from = oldLayout.nodeOffset(oldLayout.catalog, leaves[size_t(i) % leaves.size()]).value();
            const uint64_t block = 4096 + uint64_t(i) * gap + jitter(random);
            b.addStrayBytes(block * kBlock,
                std::vector<uint8_t>(oldImage.begin() + long(from), oldImage.begin() + long(from + nodeSize)));
        }
        std::ofstream(path, std::ios::binary).close();
        b.build(path);
        DevicePolicy::setAcceptImageFiles(true);
        // Once through, so that every benchmark reads the holes from the page cache alike.
        std::vector<uint8_t> buffer(1 << 20);
        int fd = open(path.c_str(), O_RDONLY);
        for (uint64_t off = 0; off < kImageBytes; off += buffer.size())
            benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), off_t(off)));
        close(fd);
    }
    ~Image()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Image& image()
{
    static Image i;
    return i;
}

// MB/s of each benchmark, printed together at the end.
std::map<std::string, double> rates;

void report(benchmark::State& state, const char* name, double seconds)
{
    double rate = double(state.iterations()) * double(kImageBytes) / 1e6 / seconds;
    rates[name] = rate;
    state.counters["MB/s"] = rate;
}

void plainRead(benchmark::State& state, const char* name, size_t chunk)
{
    std::vector<uint8_t> buffer(chunk);
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int fd = open(image().path.c_str(), O_RDONLY);
        uint64_t total = 0;
        for (uint64_t at = 0; at < kImageBytes; at += chunk)
            total += uint64_t(pread(fd, buffer.data(), chunk, off_t(at)));
        close(fd);
        benchmark::DoNotOptimize(total);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    report(state, name, seconds);
}

void BM_PlainRead1MiB(benchmark::State& state)
{
    plainRead(state, "plain read, 1 MiB reads", 1 << 20);
}

void BM_PlainReadChunks(benchmark::State& state)
{
    plainRead(state, "plain read, 63-sector reads", 63 * size_t(sectorSize));
}

void BM_CatalogFragmentSearch(benchmark::State& state)
{
    double seconds = 0;
    size_t found = 0;
    for (auto _ : state) {
        Volume v;
        v.initWithDictionary(Dict::make({{"Path", image().path}, {"Preferred Block Size", Value::integer(sectorSize)},
            {"Volume Name", "Bench"}, {"Volume Size In Sectors", Value::unsignedInteger(image().sectors)},
            {"Volume Start", Value::integer(0)}, {"Volume Scan Type", Value::integer(0)}, {"Content", "Apple_HFS"}}));
        v.resetSigArraysAndBtreesAndOthers();
        if (!v.initializeVIB() || v.checkCatalogAndExtentsFile() != HfsReadResult::Ok)
            std::abort();
        auto start = std::chrono::steady_clock::now();
        v.makeAdvTree();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        found = v.dirRoot ? v.dirRoot->childrenCount : 0;
        NewDirStore::freeNDir(v.dirRoot);
    }
    report(state, "catalog-fragment search", seconds);
    state.counters["entries"] = double(found);
}

BENCHMARK(BM_PlainRead1MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlainReadChunks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CatalogFragmentSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
    std::printf("\n%u-byte sectors, 4 GiB volume, %d old leaves (%zu old entries), warm page cache:\n", sectorSize,
        kStrays, image().oldEntries);
    for (const auto& [name, rate] : rates)
        std::printf("  %-36s %8.0f MB/s\n", name.c_str(), rate);
    if (rates.count("catalog-fragment search") && rates.count("plain read, 1 MiB reads"))
        std::printf("  search / plain 1 MiB read: %.2f\n",
            rates["catalog-fragment search"] / rates["plain read, 1 MiB reads"]);
    return 0;
}
