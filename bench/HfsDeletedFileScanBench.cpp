// The deleted-file scan of a built HFS+ volume whose 64 MiB journal is full of node copies
// (2,690 copies of former catalog leaves holding 2,690 deleted files, and 10 of extents
// leaves), in MB/s of journal, beside a plain sequential read of the same journal bytes
// through the same device reads in 1 MiB pieces, and one sector a read, in the same run. The image is built in the
// temporary folder, or in VYN_BENCH_DIR, and removed at exit. Build in a Release tree with
// -DVYN_SANITIZE=OFF -DVYN_BUILD_BENCH=ON.
#include "BenchImageFile.h"
#include "DevicePolicy.h"
#include "HfsImageBuilder.h"
#include "NewDirStore.h"
#include "ScanThreads.h"
#include "ScanTreeNodes.h"
#include "Volume.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t kSector = 512;
constexpr uint64_t kJournalBytes = 64ull << 20;
constexpr uint32_t kCatalogCopies = 2690;
constexpr uint32_t kFragmentedFiles = 10;
constexpr uint64_t kReadBytes = 1 << 20;

using bench::seconds;

class BenchVolume {
public:
    static BenchVolume& get()
    {
        static BenchVolume volume;
        return volume;
    }
    const std::string& path() const { return path_; }
    uint64_t bytes() const { return std::filesystem::file_size(path_); }
    const HfsImageLayout& layout() const { return layout_; }
    ~BenchVolume() { std::filesystem::remove(path_); }

private:
    BenchVolume()
    {
        path_ = bench::newImageFile("vyn-hfs-journal-bench");

        HfsImageBuilder b;
        b.setVolumeName("Bench").enableJournal({.size = kJournalBytes});
        // Every copy holds the leaf of one deleted file, so each leaf is met again and again,
        // as the versions of busy nodes are in a used journal.
        std::vector<HfsImageBuilder::EntryId> files;
        for (uint32_t i = 0; i < kCatalogCopies; ++i)
            files.push_back(b.addFile(HfsImageBuilder::root, "deleted" + std::to_string(i) + ".jpg",
                {uint8_t(i), uint8_t(i >> 8), 0xFF, 0xD8}, {.deleted = true}));
        for (uint32_t i = 0; i < kFragmentedFiles; ++i)
            files.push_back(b.addFile(HfsImageBuilder::root, "fragmented" + std::to_string(i) + ".mov",
                std::vector<uint8_t>(24 * 4096, uint8_t(i)), {.deleted = true, .dataFragments = 24}));
        for (HfsImageBuilder::EntryId id : files)
            b.addJournalFormerCatalogLeaf(id);
        for (uint32_t i = 0; i < kFragmentedFiles; ++i)
            b.addJournalFormerExtentsLeaf(files[kCatalogCopies + i], 0);
        layout_ = b.build(path_);
        DevicePolicy::setAcceptImageFiles(true);
    }

    std::string path_;
    HfsImageLayout layout_;
};

double gScanSeconds = 0;
double gReadSeconds = 0;

// The HFS+ volume thread's deleted-file scan, on a mounted volume.
void scanDeleted(Volume& v)
{
    ScanTreeNodes::makeRoot(v);
    v.fillVIB();
    if (v.checkCatalogAndExtentsFile() != HfsReadResult::Ok)
        throw std::runtime_error("the benchmark volume's headers fail their checks");
    ScanThreads(v, nullptr).deletedFileScan();
}

std::shared_ptr<Volume> mountedVolume()
{
    BenchVolume& image = BenchVolume::get();
    auto v = std::make_shared<Volume>();
    v->initWithDictionary(Dict::make({{"WhetherVolume", Value::boolean(true)}, {"Path", image.path()},
        {"Preferred Block Size", Value::integer(kSector)}, {"Volume Name", "Bench"},
        {"Size", Value::unsignedInteger(image.bytes())}, {"Content", "Apple_HFS"}, {"journaled", "Yes"}}));
    v->resetSigArraysAndBtreesAndOthers();
    return v;
}

void BM_DeletedFileScan(benchmark::State& state)
{
    for (auto _ : state) {
        std::shared_ptr<Volume> v = mountedVolume();
        auto start = std::chrono::steady_clock::now();
        scanDeleted(*v);
        gScanSeconds = seconds(start);
        state.SetIterationTime(gScanSeconds);
        state.counters["deleted files"] = double(v->fileCount);
        state.counters["journal MB/s"] = double(kJournalBytes) / 1e6 / gScanSeconds;
        state.PauseTiming();
        NewDirStore::freeNDir(v->dirRoot);
        v->dirRoot = nullptr;
        state.ResumeTiming();
    }
}

// The journal's bytes read front to back in 1 MiB reads, each opening and closing the
// device as every scan read does.
void BM_PlainJournalRead(benchmark::State& state)
{
    const HfsImageLayout& layout = BenchVolume::get().layout();
    std::shared_ptr<Volume> v = mountedVolume();
    std::vector<uint8_t> buffer(kReadBytes);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        uint64_t sum = 0;
        for (uint64_t at = 0; at < layout.journalSize; at += kReadBytes) {
            const uint64_t bytes = std::min(kReadBytes, layout.journalSize - at);
            if (!v->readSector((layout.journalOffset + at) / kSector, int(bytes / kSector), buffer))
                state.SkipWithError("the journal could not be read");
            sum += buffer[0];
        }
        benchmark::DoNotOptimize(sum);
        gReadSeconds = seconds(start);
        state.SetIterationTime(gReadSeconds);
        state.counters["journal MB/s"] = double(layout.journalSize) / 1e6 / gReadSeconds;
    }
}

// The same bytes one sector a read: what reading the journal sector by sector costs alone.
void BM_SectorBySectorRead(benchmark::State& state)
{
    const HfsImageLayout& layout = BenchVolume::get().layout();
    std::shared_ptr<Volume> v = mountedVolume();
    std::vector<uint8_t> buffer(kSector);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (uint64_t at = 0; at < layout.journalSize; at += kSector)
            if (!v->readSector((layout.journalOffset + at) / kSector, 1, buffer))
                state.SkipWithError("the journal could not be read");
        const double s = seconds(start);
        state.SetIterationTime(s);
        state.counters["journal MB/s"] = double(layout.journalSize) / 1e6 / s;
    }
}

// The plain reads first, so that the scan finds the image in the page cache as they did.
BENCHMARK(BM_PlainJournalRead)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectorBySectorRead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeletedFileScan)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("building a volume with a %llu MiB journal of %u node copies...\n",
        (unsigned long long)(kJournalBytes >> 20), kCatalogCopies + kFragmentedFiles);
    std::fflush(stdout);
    std::printf("image: %s\n", BenchVolume::get().path().c_str());
    benchmark::RunSpecifiedBenchmarks();
    if (gScanSeconds > 0 && gReadSeconds > 0)
        std::printf("deleted-file scan %.1f MB/s of journal, plain read %.1f MB/s: the scan runs at %.2f of the read's "
                    "speed\n",
            double(kJournalBytes) / 1e6 / gScanSeconds, double(kJournalBytes) / 1e6 / gReadSeconds,
            gReadSeconds / gScanSeconds);
    benchmark::Shutdown();
    return 0;
}
