// The normal scan of a built HFS+ volume of 1,000,000 files in 10,000 folders: files a second
// and peak memory, beside `fls -r` of The Sleuth Kit listing the same image. The sparse image
// is built in a child process (so the builder's memory stays out of the scan's peak) in the
// temporary folder, or in VYN_BENCH_DIR, and removed at exit. Build in a Release tree with
// -DVYN_SANITIZE=OFF -DVYN_BUILD_BENCH=ON.
#include "BenchImageFile.h"
#include "CatalogNodeSearch.h"
#include "DevicePolicy.h"
#include "FlsListing.h"
#include "HfsImageBuilder.h"
#include "NewDirStore.h"
#include "Volume.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr uint32_t kFolders = 10'000;
constexpr uint32_t kFilesPerFolder = 100;
constexpr uint32_t kSector = 512;

using bench::seconds;

// The image, made on first use and removed at exit.
class BenchVolume {
public:
    static BenchVolume& get()
    {
        static BenchVolume volume;
        return volume;
    }
    const std::string& path() const { return path_; }
    uint64_t sectors() const { return std::filesystem::file_size(path_) / kSector; }
    double buildSeconds() const { return buildSeconds_; }
    ~BenchVolume() { std::filesystem::remove(path_); }

private:
    BenchVolume()
    {
        path_ = bench::newImageFile("vyn-hfs-bench");
        auto start = std::chrono::steady_clock::now();
        pid_t child = ::fork();
        if (child == 0) {
            int status = 0;
            try {
                build(path_);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "building the image failed: %s\n", e.what());
                status = 1;
            }
            std::_Exit(status);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("cannot build the benchmark image");
        buildSeconds_ = seconds(start);
        DevicePolicy::setAcceptImageFiles(true);
    }

    // Each file one block of a few bytes, so the image is sparse apart from its B-trees.
    static void build(const std::string& path)
    {
        HfsImageBuilder b;
        b.setVolumeName("Bench");
        for (uint32_t f = 0; f < kFolders; ++f) {
            auto folder = b.addFolder(HfsImageBuilder::root, "folder" + std::to_string(f));
            for (uint32_t i = 0; i < kFilesPerFolder; ++i)
                b.addFile(folder, "IMG_" + std::to_string(i) + ".jpg", {uint8_t(i), uint8_t(f), 0xFF, 0xD8});
        }
        b.build(path);
    }

    std::string path_;
    double buildSeconds_ = 0;
};

double gScanSeconds = 0;
double gListSeconds = 0;

// The normal tree scan's steps, as the tree scan thread runs them.
void scan(Volume& v)
{
    if (!v.initializeVIB() || v.checkCatalogAndExtentsFile() != HfsReadResult::Ok)
        throw std::runtime_error("the benchmark volume's headers fail their checks");
    CatalogNodeSearch(v).runSearches();
    v.makeTree();
    if (v.orphEntriesTotal)
        v.processOrphanEntriesWithIncrement(false, false);
}

void BM_NormalScan(benchmark::State& state)
{
    BenchVolume& image = BenchVolume::get();
    for (auto _ : state) {
        Volume v;
        v.initWithDictionary(Dict::make({{"Path", image.path()}, {"Preferred Block Size", Value::integer(kSector)},
            {"Volume Name", "Bench"}, {"Volume Size In Sectors", Value::unsignedInteger(image.sectors())},
            {"Volume Start", Value::unsignedInteger(0)}, {"Volume Scan Type", Value::integer(0)},
            {"Content", "Apple_HFS"}}));
        v.resetSigArraysAndBtreesAndOthers();
        const size_t heapBefore = mallinfo2().uordblks;
        auto start = std::chrono::steady_clock::now();
        scan(v);
        gScanSeconds = seconds(start);
        const size_t heapAfter = mallinfo2().uordblks;
        state.SetIterationTime(gScanSeconds);
        state.counters["files"] = double(v.fileCount);
        state.counters["folders"] = double(v.folderCount);
        state.counters["files/s"] = double(v.fileCount) / gScanSeconds;
        state.counters["tree B/file"] = double(heapAfter - heapBefore) / double(v.fileCount ? v.fileCount : 1);
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        state.counters["peak MiB"] = double(usage.ru_maxrss) / 1024.0;
        state.PauseTiming();
        NewDirStore::freeNDir(v.dirRoot);
        v.dirRoot = nullptr;
        state.ResumeTiming();
    }
}

// `fls -r` of the same image, its output thrown away; its own peak memory beside.
void BM_FlsListing(benchmark::State& state)
{
    gListSeconds = FlsListing::timeInBenchmark(state, BenchVolume::get().path(), double(kFolders) * kFilesPerFolder);
}

// The listing runs first: a child's peak memory starts from its parent's at the spawn.
BENCHMARK(BM_FlsListing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalScan)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("building %u files in %u folders...\n", kFolders * kFilesPerFolder, kFolders);
    std::fflush(stdout);
    std::printf("image built in %.1f s: %s\n", BenchVolume::get().buildSeconds(), BenchVolume::get().path().c_str());
    benchmark::RunSpecifiedBenchmarks();
    if (gScanSeconds > 0 && gListSeconds > 0)
        std::printf("normal scan %.2f s, fls -r %.2f s: the scan takes %.2f of the listing's time\n", gScanSeconds,
            gListSeconds, gScanSeconds / gListSeconds);
    benchmark::Shutdown();
    return 0;
}
