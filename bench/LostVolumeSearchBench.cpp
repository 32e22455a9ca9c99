// The lost-volume search over a 4 GiB sparse disk image holding three HFS+ volumes, in
// MB/s beside plain sequential reads of the same image in the same run: one descriptor
// and 1 MiB reads; one descriptor and reads of one search run (63 sectors); and the
// search's own reads (DMedia::readSector, which opens and closes the image each time).
//   LostVolumeSearchBench [--sector-size=512|4096] [google benchmark flags]

#include "DMedia.h"
#include "DevicePolicy.h"
#include "HfsImageBuilder.h"
#include "ImageRates.h"
#include "LostVolumeSearch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Four benchmarks time passes over one image, which image() builds on its first call and removes
// at exit. Each hands its pass to the shared rates object under a name, and main looks the figures
// up again by the same names to print the closing ratio. sectorSize has to hold its final value
// before that first call, because the sector count and the volume positions are computed from it
// once.
constexpr uint64_t kImageBytes = 4ull << 30;
uint32_t sectorSize = 512;

struct Image {
    std::filesystem::path folder;
    std::string path;
    uint64_t sectors = 0;

    Image()
    {
        // mkdtemp overwrites the six X characters in place, so it needs this writable string, and
        // folder is taken from it only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "vyn-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        path = (folder / "disk.img").string();
        // resize_file needs an existing file, so an empty one is created first. Growing it leaves
        // a hole that reads as zeros.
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
            // The starts count 512-byte units, and the division rounds down to a whole sector.
            // Start 1'000'001 is byte 512,000,512 with 512-byte sectors, but byte 512,000,000 with
            // 4096-byte ones.
            b.build(path, starts[i] * 512 / sectorSize * sectorSize);
        }
        DevicePolicy::setAcceptImageFiles(true);
        ImageRates::warm(path, kImageBytes);
    }
    ~Image()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

ImageRates rates(kImageBytes);

Image& image()
{
    static Image i;
    return i;
}

void plainRead(benchmark::State& state, const char* name, size_t chunk)
{
    rates.plainRead(state, name, image().path, chunk);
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
    rates.over(state, "DMedia::readSector, 63-sector runs", [&] {
        // The last run is cut to the sectors left: 8,388,608 sectors of 512 bytes end in a run of
        // 32, not 63.
        for (uint64_t s = 0; s < image().sectors; s += LostVolumeSearch::kSectorsPerRun)
            media.readSector(s, int(std::min<uint64_t>(LostVolumeSearch::kSectorsPerRun, image().sectors - s)), buffer);
    });
}

void BM_LostVolumeSearch(benchmark::State& state)
{
    size_t found = 0;
    rates.over(state, "lost-volume search", [&] {
        // A new DMedia and new arrays for each pass keep records from adding up, so found is the
        // last pass's count.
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
    if (!ImageRates::run(argc, argv, sectorSize, [] { image(); }))
        return 2;
    std::printf("\n%u-byte sectors, 4 GiB image, warm page cache:\n", sectorSize);
    rates.print();
    // A benchmark filter can leave either figure out, so both are checked before dividing. A
    // search at 400 MB/s against reads at 500 prints 80 %.
    if (rates.has("lost-volume search") && rates.has("DMedia::readSector, 63-sector runs"))
        std::printf("  search / its own reads: %.0f %%\n",
            100 * rates.rate("lost-volume search") / rates.rate("DMedia::readSector, 63-sector runs"));
    return 0;
}
