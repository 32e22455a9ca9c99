// The FAT scan of a FAT32 volume of 200,000 files in 2,000 folders: files a second and peak
// memory, beside `fls -r` of The Sleuth Kit listing the same image in the same run. The
// volume is formatted by mkfs.fat on a sparse image in the temporary folder (or VYN_BENCH_DIR)
// and filled by the test fixtures' FAT writer; it is removed at exit. Build in a Release
// tree with -DVYN_SANITIZE=OFF -DVYN_BUILD_BENCH=ON.
#include "BTreeTableClass.h"
#include "BenchImageFile.h"
#include "DevicePolicy.h"
#include "ExternalTool.h"
#include "FatImageWriter.h"
#include "FlsListing.h"
#include "NewDirStore.h"
#include "ScanTreeNodes.h"
#include "Volume.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr uint32_t kFolders = 2'000;
constexpr uint32_t kFilesPerFolder = 100;
constexpr uint32_t kSector = 512;
constexpr uint64_t kImageBytes = 2ull << 30;

using bench::seconds;

class BenchVolume {
public:
    static BenchVolume& get()
    {
        static BenchVolume volume;
        return volume;
    }
    const std::string& path() const { return path_; }
    uint64_t sectors() const { return kImageBytes / kSector; }
    double buildSeconds() const { return buildSeconds_; }
    ~BenchVolume() { std::filesystem::remove(path_); }

private:
    BenchVolume()
    {
        path_ = bench::newImageFile("vyn-fat-bench", kImageBytes);
        auto start = std::chrono::steady_clock::now();
        // 4 KiB clusters: one a file.
        ExternalTool::Result made = ExternalTool::run({"mkfs.fat", "-F", "32", "-S", "512", "-s", "8", path_});
        if (!made.ok())
            throw std::runtime_error("mkfs.fat failed (Debian package dosfstools): " + made.err);
        FatImageWriter writer(path_);
        for (uint32_t f = 0; f < kFolders; ++f) {
            auto folderId = writer.addFolder(FatImageWriter::root, "DIR" + std::to_string(10000 + f));
            for (uint32_t i = 0; i < kFilesPerFolder; ++i)
                writer.addFile(folderId, "IMG_" + std::to_string(1000 + i) + ".JPG",
                    {uint8_t(i), uint8_t(f), 0xFF, 0xD8});
        }
        writer.write();
        buildSeconds_ = seconds(start);
        DevicePolicy::setAcceptImageFiles(true);
    }

    std::string path_;
    double buildSeconds_ = 0;
};

double gScanSeconds = 0;
double gListSeconds = 0;

void BM_FatRecovery(benchmark::State& state)
{
    BenchVolume& image = BenchVolume::get();
    for (auto _ : state) {
        Volume v;
        v.initWithDictionary(Dict::make({{"Path", image.path()}, {"Preferred Block Size", Value::integer(kSector)},
            {"Volume Name", "Bench"}, {"Volume Size In Sectors", Value::unsignedInteger(image.sectors())},
            {"Volume Start", Value::unsignedInteger(0)}, {"Volume Scan Type", Value::integer(0)},
            {"Content", "FAT32"}}));
        v.resetSigArraysAndBtreesAndOthers();
        // Root as the FAT volume thread makes it.
        NewDir* root = ScanTreeNodes::newFolder(v, 2, 1, u"Root");
        NewDirStore::setPathName(std::u16string_view(u"1"), root);
        v.btree->insert(ItemType(2, root));
        v.dirRoot = root;
        auto start = std::chrono::steady_clock::now();
        v.startFATFileSystemRecovery();
        gScanSeconds = seconds(start);
        if (v.fileCount != kFolders * kFilesPerFolder || v.folderCount != kFolders) {
            state.SkipWithError("the scan did not find every file and folder");
            return;
        }
        state.SetIterationTime(gScanSeconds);
        state.counters["files"] = double(v.fileCount);
        state.counters["files/s"] = double(v.fileCount) / gScanSeconds;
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
BENCHMARK(BM_FatRecovery)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("building %u files in %u folders...\n", kFolders * kFilesPerFolder, kFolders);
    std::fflush(stdout);
    std::printf("image built in %.1f s: %s\n", BenchVolume::get().buildSeconds(), BenchVolume::get().path().c_str());
    benchmark::RunSpecifiedBenchmarks();
    if (gScanSeconds > 0 && gListSeconds > 0)
        std::printf("FAT scan %.2f s, fls -r %.2f s: the scan takes %.2f of the listing's time\n", gScanSeconds,
            gListSeconds, gScanSeconds / gListSeconds);
    benchmark::Shutdown();
    return 0;
}
