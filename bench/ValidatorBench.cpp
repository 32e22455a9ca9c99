// The built validators over a 1 GiB image of random bytes with a few files planted in it,
// asked the way the carving loop asks them (the checker list): the header test on every
// sector in the registry's order, sizing on the candidates, a jump over each file found. Beside it, a
// plain sequential read of the same image with the same reads, and the header tests alone
// over bytes in memory. Reads come from the page cache, or from the disk when the
// benchmark's "cold" argument is 1. The image lives in the temporary folder for the run only.
#include "CameraTiffFiles.h"
#include "CheckerList.h"
#include "DMedia.h"
#include "DevicePolicy.h"
#include "MediaFiles.h"
#include "RandomImageFile.h"
#include "RawCameraFiles.h"
#include "ScanContext.h"
#include "StillImageFiles.h"
#include "ValidatorRegistry.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kImageBytes = uint64_t(1) << 30;
constexpr uint32_t kSector = 512;
constexpr int kSectorsPerRead = 2048; // 1 MiB

using RandomImageFile::nextRandom;

struct PlantedFile {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<PlantedFile> plantedFiles()
{
    return {{"jpg", StillImageFiles::jpeg(3 << 20)}, {"png", StillImageFiles::png(2 << 20)},
        {"gif", StillImageFiles::gif(1 << 20)}, {"bmp", StillImageFiles::bmp(1200, 900)},
        {"psd", StillImageFiles::psd(800, 600)}, {"jpg", StillImageFiles::jpeg(200000)},
        {"tiff", CameraTiffFiles::plain(true, {1 << 20, 1 << 20})}, {"mp3", MediaFiles::mp3(5000)},
        {"mpg", MediaFiles::mpegProgram(500, 2000)}, {"mov", MediaFiles::isoMedia("qt  ", 2 << 20)},
        {"aif", MediaFiles::aiff({{"COMM", 18}, {"SSND", 1 << 20}})}, {"arw", RawCameraFiles::arw().bytes},
        {"pef", RawCameraFiles::pef().bytes}, {"dng", RawCameraFiles::dng("Vyn", "Vyn DNG").bytes},
        {"crw", RawCameraFiles::crw(true, 0x110000).bytes}, {"raf", RawCameraFiles::raf().bytes},
        {"mrw", RawCameraFiles::mrw(400, 600, 'Y').bytes}, {"cr2", RawCameraFiles::cr2(true, 1 << 20).bytes},
        {"nef", RawCameraFiles::nef(false, 1 << 20).bytes}, {"x3f", RawCameraFiles::x3f(1 << 20).bytes}};
}

// The image file, made on first use and removed at exit.
class BenchImage {
public:
    static BenchImage& get()
    {
        static BenchImage image;
        return image;
    }
    const std::string& path() const { return path_; }
    // Drops the image's pages from the page cache, so the next pass reads the disk.
    void dropCache() const { RandomImageFile::dropFromPageCache(path_); }
    size_t plantedCount() const { return planted_; }

    ~BenchImage() { std::filesystem::remove(path_); }

private:
    BenchImage()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vyn-bench-XXXXXX").string();
        int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            throw std::runtime_error("cannot make the benchmark image");
        path_ = pattern;
        bool ok = RandomImageFile::write(fd, kImageBytes);
        auto files = plantedFiles();
        for (size_t i = 0; i < files.size() && ok; ++i) {
            uint64_t at = (i + 1) * (kImageBytes / (files.size() + 1)) / kSector * kSector;
            ok = ::pwrite(fd, files[i].bytes.data(), files[i].bytes.size(), off_t(at)) == ssize_t(files[i].bytes.size());
        }
        ::close(fd);
        if (!ok)
            throw std::runtime_error("cannot write the benchmark image");
        planted_ = files.size();
        DevicePolicy::setAcceptImageFiles(true);
    }

    std::string path_;
    size_t planted_ = 0;
};

// Every built validator, as a run that selects them all makes its list.
std::unique_ptr<CheckerList> makeValidators(const std::string& path, ScanContext& context)
{
    std::vector<std::string_view> names;
    for (const auto& entry : ValidatorRegistry::entries())
        names.push_back(entry.className);
    return std::make_unique<CheckerList>(path, context, names);
}

// The length of the file found at a sector, 0 for none.
uint64_t ask(CheckerList& list, const uint8_t* sectorBytes, uint64_t sector)
{
    std::array<uint8_t, kFileHeaderBytes> header;
    std::copy_n(sectorBytes, header.size(), header.begin());
    return list.test(header, sector).length;
}

// Megabytes of 10^6 bytes a second, beside the library's binary units.
void reportRate(benchmark::State& state, uint64_t bytesPerIteration)
{
    state.SetBytesProcessed(int64_t(state.iterations() * bytesPerIteration));
    state.counters["MB"] = benchmark::Counter(double(state.iterations()) * double(bytesPerIteration) / 1e6,
        benchmark::Counter::kIsRate);
}

void BM_SequentialRead(benchmark::State& state)
{
    const auto& image = BenchImage::get();
    DMedia media(image.path(), kSector, kImageBytes / kSector);
    std::vector<uint8_t> buffer(size_t(kSectorsPerRead) * kSector);
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            image.dropCache();
            state.ResumeTiming();
        }
        for (uint64_t sector = 0; sector < media.sizeInSect; sector += kSectorsPerRead)
            if (!media.readSector(sector, kSectorsPerRead, buffer))
                state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    reportRate(state, kImageBytes);
}

void BM_CarvingAskWithReads(benchmark::State& state)
{
    const auto& image = BenchImage::get();
    DMedia media(image.path(), kSector, kImageBytes / kSector);
    std::vector<uint8_t> buffer(size_t(kSectorsPerRead) * kSector);
    size_t found = 0;
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            image.dropCache();
            state.ResumeTiming();
        }
        ScanContext context(kSector);
        auto list = makeValidators(image.path(), context);
        found = 0;
        uint64_t skipTo = 0;
        for (uint64_t first = 0; first < media.sizeInSect; first += kSectorsPerRead) {
            if (!media.readSector(first, kSectorsPerRead, buffer))
                state.SkipWithError("read failed");
            for (uint64_t s = std::max(first, skipTo); s < first + kSectorsPerRead; ++s) {
                uint64_t length = ask(*list, buffer.data() + (s - first) * kSector, s);
                if (length > 0) {
                    ++found;
                    skipTo = s + (length + kSector - 1) / kSector + 1;
                    s = skipTo - 1;
                }
            }
        }
    }
    if (found < image.plantedCount())
        state.SkipWithError("a planted file was not found");
    state.counters["files"] = double(found);
    reportRate(state, kImageBytes);
}

void BM_HeaderTestsInMemory(benchmark::State& state)
{
    constexpr size_t kBytes = 64 << 20;
    std::vector<uint8_t> bytes(kBytes);
    uint64_t seed = 12345;
    for (size_t i = 0; i < kBytes; i += 8) {
        uint64_t word = nextRandom(seed);
        std::copy_n(reinterpret_cast<const uint8_t*>(&word), 8, bytes.data() + i);
    }
    ScanContext context(kSector);
    auto list = makeValidators("/dev/vyn-bench-none", context);
    uint64_t found = 0;
    for (auto _ : state) {
        for (size_t at = 0; at < kBytes; at += kSector)
            found += ask(*list, bytes.data() + at, at / kSector) > 0;
        benchmark::DoNotOptimize(found);
    }
    reportRate(state, kBytes);
}

} // namespace

// Argument 0: the image in the page cache; 1: read from the disk each pass.
BENCHMARK(BM_SequentialRead)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CarvingAskWithReads)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_HeaderTestsInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
