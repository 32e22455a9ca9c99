// The free-space maps of the raw search over 64 GiB sparse volumes: a FAT32 volume formatted
// by mkfs.fat (32 KiB clusters) and an HFS+ volume of the test fixtures' builder (4 KiB
// blocks). Windows of forty units a second over the whole volume, beside a plain read of the
// map's bytes (the first FAT, the allocation file) in the same run. The images lie in the
// temporary folder (or VYN_BENCH_DIR) and are removed at exit. Build in a Release tree with
// -DVYN_SANITIZE=OFF -DVYN_BUILD_BENCH=ON.
#include "BenchImageFile.h"
#include "DevicePolicy.h"
#include "ExternalTool.h"
#include "HfsImageBuilder.h"
#include "Volume.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// Times two ways over the same map bytes of a volume: lookups through Volume in steps of forty
// clusters or blocks, and a bare sequential read. Images makes both disk files on first use, and
// each benchmark then mounts its own new Volume on one of them through volumeOf. The clock starts
// only after the mount and its checks, and report hands the seconds to the benchmark library and
// to gSeconds. Once the benchmarks have run, main divides the seconds of each map by those of its
// read.
constexpr uint64_t kVolumeBytes = 64ull << 30;
constexpr uint32_t kSector = 512;

using bench::seconds;

// Owns both image files: the function-local static in get() builds them once, and its destructor
// removes them at exit. Benchmarks call get() before mounting, since the constructor also turns on
// the acceptance of image files.
class Images {
public:
    static Images& get()
    {
        static Images images;
        return images;
    }
    std::string fat;
    std::string hfs;
    ~Images()
    {
        std::filesystem::remove(fat);
        std::filesystem::remove(hfs);
    }

private:
    Images()
    {
        fat = bench::newImageFile("vyn-fat-map-bench");
        // mkfs.fat takes the volume's size from the file, so the file is extended first; the
        // extension is a hole that takes no disk space.
        std::filesystem::resize_file(fat, kVolumeBytes);
        ExternalTool::Result made = ExternalTool::run({"mkfs.fat", "-F", "32", "-S", "512", "-s", "64", fat});
        if (!made.ok())
            throw std::runtime_error("mkfs.fat failed (Debian package dosfstools): " + made.err);
        hfs = bench::newImageFile("vyn-hfs-map-bench");
        HfsImageBuilder b;
        b.setBlockSize(4096).setVolumeBytes(kVolumeBytes);
        b.addFile(HfsImageBuilder::root, "a.jpg", {0xFF, 0xD8, 0xFF});
        b.build(hfs);
        DevicePolicy::setAcceptImageFiles(true);
    }
};

// A new Volume for each pass, so no state held in the object by an earlier benchmark shortens a
// later one. The volume spans the whole image from sector 0: 64 GiB / 512 = 134,217,728 sectors.
std::shared_ptr<Volume> volumeOf(const std::string& path, const char* content)
{
    auto v = std::make_shared<Volume>();
    v->initWithDictionary(Dict::make({{"Path", path}, {"Preferred Block Size", Value::integer(kSector)},
        {"Volume Name", "Bench"}, {"Volume Size In Sectors", Value::unsignedInteger(kVolumeBytes / kSector)},
        {"Volume Start", Value::unsignedInteger(0)}, {"Volume Scan Type", Value::integer(0)}, {"Content", content}}));
    v->resetSigArraysAndBtreesAndOthers();
    return v;
}

// Seconds of the last pass under each key; the keys given to report must match those main passes
// to ratio.
std::map<std::string, double> gSeconds;

// Reads count sectors from first on, in pieces of pieceSectors, as one plain pass.
void plainRead(const Volume& v, uint64_t first, uint64_t count, uint32_t pieceSectors)
{
    std::vector<uint8_t> buffer(size_t(pieceSectors) * kSector);
    for (uint64_t s = 0; s < count; s += pieceSectors) {
        // The last piece may be short: 20 sectors in pieces of 16 are read as 16, then 4.
        const uint64_t n = std::min<uint64_t>(pieceSectors, count - s);
        v.readSector(first + s, int(n), buffer);
    }
}

// Zero windows marks a plain read, which gets no windows/s counter.
void report(benchmark::State& state, const char* key, double took, uint64_t windows)
{
    gSeconds[key] = took;
    state.SetIterationTime(took);
    if (windows)
        state.counters["windows/s"] = double(windows) / took;
}

void BM_FatMap(benchmark::State& state)
{
    Images& images = Images::get();
    for (auto _ : state) {
        auto v = volumeOf(images.fat, "FAT32");
        if (!v->checkFATFileSystemHealthy()) {
            state.SkipWithError("the FAT32 image is refused");
            return;
        }
        const uint32_t highest = v->fatGeometry->highestCluster();
        uint64_t windows = 0, used = 0;
        auto start = std::chrono::steady_clock::now();
        // Data clusters are numbered from 2, so a highest cluster of 101 means 100 clusters and
        // windows at 2, 42 and 82, the last reaching past the end.
        for (uint32_t first = 2; first <= highest; first += 40, ++windows) {
            std::array<uint8_t, 40> flags;
            flags.fill(1);
            v->get40BlocksUsedStatusOfFATFromBlock(first, flags);
            used += flags[0];
        }
        report(state, "fat map", seconds(start), windows);
        state.counters["clusters"] = double(highest - 1);
        benchmark::DoNotOptimize(used);
    }
}

void BM_FatPlainRead(benchmark::State& state)
{
    Images& images = Images::get();
    for (auto _ : state) {
        auto v = volumeOf(images.fat, "FAT32");
        v->checkFATFileSystemHealthy();
        auto start = std::chrono::steady_clock::now();
        // The first FAT follows the reserved sectors; it is read 8192 / 512 = 16 sectors at a
        // time.
        plainRead(*v, v->u16ReservedSectorCount, v->u32FATSize, 8192 / kSector);
        report(state, "fat read", seconds(start), 0);
    }
}

void BM_HfsMap(benchmark::State& state)
{
    Images& images = Images::get();
    for (auto _ : state) {
        auto v = volumeOf(images.hfs, "Apple_HFS");
        v->fillVIB();
        v->checkAllocationFile();
        if (v->allocationExt.empty()) {
            state.SkipWithError("the HFS+ image has no allocation file");
            return;
        }
        uint64_t windows = 0, used = 0;
        auto start = std::chrono::steady_clock::now();
        // The 64-bit counter cannot wrap when a 32-bit block count lies near its limit. Here
        // 16,777,216 blocks give 419,431 windows, the last one partial.
        for (uint64_t first = 0; first < v->totalBlocks; first += 40, ++windows) {
            std::array<uint8_t, 40> flags;
            flags.fill(1);
            v->get40BlocksUsedStatusFromBlock(uint32_t(first), flags);
            used += flags[0];
        }
        report(state, "hfs map", seconds(start), windows);
        state.counters["blocks"] = double(v->totalBlocks);
        benchmark::DoNotOptimize(used);
    }
}

void BM_HfsPlainRead(benchmark::State& state)
{
    Images& images = Images::get();
    for (auto _ : state) {
        auto v = volumeOf(images.hfs, "Apple_HFS");
        v->fillVIB();
        v->checkAllocationFile();
        auto start = std::chrono::steady_clock::now();
        // plainRead counts in sectors, so blocks are multiplied by blockSize as sectors a block,
        // widened first to keep the product in 64 bits. Each read is one block.
        for (const Extent& e : v->allocationExt)
            plainRead(*v, uint64_t(e.startBlock) * v->blockSize, uint64_t(e.blockCount) * v->blockSize,
                uint32_t(v->blockSize));
        report(state, "hfs read", seconds(start), 0);
    }
}

// Each plain read is registered ahead of its map, so the map pass is not the first to touch those
// bytes. Manual time keeps the mounting inside the loop out of the result.
BENCHMARK(BM_FatPlainRead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FatMap)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HfsPlainRead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HfsMap)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("making 64 GiB sparse FAT32 and HFS+ volumes...\n");
    std::fflush(stdout);
    // Builds the images now, before any benchmark starts.
    Images::get();
    benchmark::RunSpecifiedBenchmarks();
    auto ratio = [](const char* map, const char* read) {
        // A benchmark that was filtered out or skipped left no entry, so the lookup yields 0 and
        // no line is printed, which also avoids a division by zero.
        if (gSeconds[map] > 0 && gSeconds[read] > 0)
            std::printf("%s %.3f s, a plain read of its bytes %.3f s: %.2f of the read's time\n", map, gSeconds[map],
                gSeconds[read], gSeconds[map] / gSeconds[read]);
    };
    ratio("fat map", "fat read");
    ratio("hfs map", "hfs read");
    benchmark::Shutdown();
    return 0;
}
