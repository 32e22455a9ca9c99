// The advanced scan's catalog-fragment search (makeAdvTree) over a 4 GiB sparse builder
// volume whose free space holds 4,000 leaf nodes of an older catalog, in MB/s beside a plain
// sequential read of the same image in the same run (one descriptor, 1 MiB reads) and the
// search's own chunk size read plainly (63 sectors).
//   CatalogFragmentSearchBench [--sector-size=512|4096] [google benchmark flags]

#include "DevicePolicy.h"
#include "HfsImageBuilder.h"
#include "ImageRates.h"
#include "NewDirStore.h"
#include "Volume.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kImageBytes = 4ull << 30;
constexpr uint32_t kBlock = 4096;
constexpr int kStrays = 4000;
// Image reads this while it is built, and the Volume dictionary and chunk size read it later, so
// it must be settled before the first call of image() and not change afterwards.
uint32_t sectorSize = 512;

// Owns a temporary folder with the volume image in it. The constructor builds the old catalog in
// memory, copies its leaves into the new volume as stray bytes and writes that volume to disk; the
// destructor removes the folder.
struct Image {
    std::filesystem::path folder;
    std::string path;
    uint64_t sectors = 0;
    size_t oldEntries = 0;

    Image()
    {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer, and
        // pattern holds the real folder afterwards.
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
        // 4 GiB is 1,048,576 blocks; less 8,192 and divided by 4,000 that gives a gap of 260. The
        // jitter is at most 130, so neighbours start at least 130 blocks apart and 8 KiB nodes
        // cannot overlap. The last starts at block 1,043,966 at most, inside the volume.
        const uint64_t gap = (kImageBytes / kBlock - 8192) / kStrays;
        std::uniform_int_distribution<uint64_t> jitter(0, gap / 2);
        const std::vector<uint32_t>& leaves = oldLayout.catalog.leafNodes;
        const uint32_t nodeSize = oldLayout.catalog.nodeSize;
        for (int i = 0; i < kStrays; ++i) {
            // The leaves are used in turn and start over when there are fewer than kStrays, so the
            // same old node can lie in several places.
            const uint64_t from = oldLayout.nodeOffset(oldLayout.catalog, leaves[size_t(i) % leaves.size()]).value();
            const uint64_t block = 4096 + uint64_t(i) * gap + jitter(random);
            b.addStrayBytes(block * kBlock,
                std::vector<uint8_t>(oldImage.begin() + long(from), oldImage.begin() + long(from + nodeSize)));
        }
        std::ofstream(path, std::ios::binary).close();
        b.build(path);
        DevicePolicy::setAcceptImageFiles(true);
        ImageRates::warm(path, kImageBytes);
    }
    ~Image()
    {
        // The error_code overload reports a failed removal instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// The image is built on the first call and removed when the static is destroyed at normal exit.
// main passes this call to ImageRates::run as the setup step.
Image& image()
{
    static Image i;
    return i;
}

// Figures are kept by name, and main asks for them with the same strings the benchmarks use.
ImageRates rates(kImageBytes);

void plainRead(benchmark::State& state, const char* name, size_t chunk)
{
    rates.plainRead(state, name, image().path, chunk);
}

void BM_PlainRead1MiB(benchmark::State& state)
{
    plainRead(state, "plain read, 1 MiB reads", 1 << 20);
}

void BM_PlainReadChunks(benchmark::State& state)
{
    // That is 32,256 bytes for 512-byte sectors and 258,048 for 4,096-byte ones.
    plainRead(state, "plain read, 63-sector reads", 63 * size_t(sectorSize));
}

// Each pass prepares a fresh Volume and times makeAdvTree alone. The library's own real time
// covers the whole loop body, so the rate is recorded from the seconds summed here instead.
void BM_CatalogFragmentSearch(benchmark::State& state)
{
    double seconds = 0;
    size_t found = 0;
    for (auto _ : state) {
        // A Volume whose header checks ran, outside the time taken.
        Volume v;
        // The volume starts at sector 0 and fills the image: 8,388,608 sectors of 512 bytes, or
        // 1,048,576 of 4,096.
        v.initWithDictionary(Dict::make({{"Path", image().path}, {"Preferred Block Size", Value::integer(sectorSize)},
            {"Volume Name", "Bench"}, {"Volume Size In Sectors", Value::unsignedInteger(image().sectors)},
            {"Volume Start", Value::integer(0)}, {"Volume Scan Type", Value::integer(0)}, {"Content", "Apple_HFS"}}));
        v.resetSigArraysAndBtreesAndOthers();
        // The catalog check runs only if initializeVIB succeeded. Stopping here keeps a volume
        // that failed its checks from yielding a figure.
        if (!v.initializeVIB() || v.checkCatalogAndExtentsFile() != HfsReadResult::Ok)
            std::abort();
        auto start = std::chrono::steady_clock::now();
        v.makeAdvTree();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Read before the tree is freed, because the count lives in its root node. The value kept
        // is that of the last pass, or 0 without a root.
        found = v.dirRoot ? v.dirRoot->childrenCount : 0;
        NewDirStore::freeNDir(v.dirRoot);
    }
    rates.record(state, "catalog-fragment search", seconds);
    state.counters["entries"] = double(found);
}

BENCHMARK(BM_PlainRead1MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlainReadChunks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CatalogFragmentSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (!ImageRates::run(argc, argv, sectorSize, [] { image(); }))
        return 2;
    std::printf("\n%u-byte sectors, 4 GiB volume, %d old leaves (%zu old entries), warm page cache:\n", sectorSize,
        kStrays, image().oldEntries);
    rates.print();
    // A filter can leave either figure out, so both are checked first. The ratio compares rates,
    // not times: 0.50 means the search ran at half the speed of the plain read.
    if (rates.has("catalog-fragment search") && rates.has("plain read, 1 MiB reads"))
        std::printf("  search / plain 1 MiB read: %.2f\n",
            rates.rate("catalog-fragment search") / rates.rate("plain read, 1 MiB reads"));
    return 0;
}
