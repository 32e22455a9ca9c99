// The catalogue's MPEG validators over long streams, the two loops that read a file byte by
// byte or packet by packet: a 256 MiB MPEG video elementary stream (a start code every
// 4 KiB, the sequence end and zeros after it) and a 256 MiB transport stream of 192-byte
// packets, each sized through the code table from a cold page cache, beside a plain
// sequential read of the same bytes. Prints MB/s and the ratio to the plain read. The image
// lies in the temporary folder (or VYN_BENCH_DIR) and is removed at exit. Build in a Release
// tree with -DVYN_SANITIZE=OFF -DVYN_BUILD_BENCH=ON.
#include "BlockArea.h"
#include "CatalogueCodeTable.h"
#include "CatalogueValidation.h"
#include "DevicePolicy.h"
#include "DeviceReadSession.h"
#include "RandomImageFile.h"
#include "Sig.h"
#include "Volume.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kStreamBytes = uint64_t(256) << 20;
constexpr uint32_t kSector = 512;
constexpr uint32_t kMpg = 19, kMts = 31;

std::map<std::string, double> gSeconds;

std::vector<uint8_t> videoStream()
{
    std::vector<uint8_t> b(kStreamBytes, 0x5A);
    const uint8_t header[] = {0, 0, 1, 0xB3, 0x0A, 0x00, 0x78, 0x13};
    std::copy(std::begin(header), std::end(header), b.begin());
    for (uint64_t at = 4096; at + 4 < kStreamBytes - 8192; at += 4096) {
        b[at] = 0, b[at + 1] = 0, b[at + 2] = 1, b[at + 3] = 0;
    }
    uint64_t end = kStreamBytes - 8192;
    b[end] = 0, b[end + 1] = 0, b[end + 2] = 1, b[end + 3] = 0xB7;
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(end + 4), b.end(), 0);
    return b;
}

std::vector<uint8_t> transportStream()
{
    std::vector<uint8_t> b(kStreamBytes, 0x5A);
    for (uint64_t at = 0; at + 192 <= kStreamBytes - 8192; at += 192)
        b[at + 4] = 0x47;
    std::fill(b.end() - 8192, b.end(), 0);
    return b;
}

class StreamImage {
public:
    static StreamImage& get()
    {
        static StreamImage image;
        return image;
    }
    const std::string& path() const { return path_; }
    void dropCache() const
    {
        if (!std::getenv("VYN_BENCH_WARM"))
            RandomImageFile::dropFromPageCache(path_);
    }
    ~StreamImage() { fs::remove_all(folder_); }

private:
    StreamImage()
    {
        const char* dir = std::getenv("VYN_BENCH_DIR");
        std::string pattern = ((dir ? fs::path(dir) : fs::temp_directory_path()) / "vyn-stream-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make the benchmark folder");
        folder_ = pattern;
        path_ = (folder_ / "disk.img").string();
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool ok = fd >= 0;
        for (const auto& stream : {videoStream(), transportStream()}) {
            ok = ok && ::write(fd, stream.data(), stream.size()) == ssize_t(stream.size());
        }
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            throw std::runtime_error("cannot write the benchmark image");
        DevicePolicy::setAcceptImageFiles(true);
    }

    fs::path folder_;
    std::string path_;
};

void report(benchmark::State& state, const std::string& name, double elapsed)
{
    gSeconds[name] = elapsed;
    state.SetIterationTime(elapsed);
    state.counters["MB/s"] = double(kStreamBytes) / 1e6 / elapsed;
    if (gSeconds.count("plain read"))
        state.counters["of plain read"] = gSeconds["plain read"] / elapsed;
}

void BM_PlainSequentialRead(benchmark::State& state)
{
    const auto& image = StreamImage::get();
    std::vector<uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        image.dropCache();
        auto start = std::chrono::steady_clock::now();
        int fd = ::open(image.path().c_str(), O_RDONLY | O_CLOEXEC);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        uint64_t total = 0;
        for (ssize_t n; total < kStreamBytes && (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += uint64_t(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
        report(state, "plain read", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// The check of a hit at sector atBlock for a code, sized to the stream's end.
void sized(benchmark::State& state, const std::string& name, uint32_t code, uint64_t atBlock)
{
    const auto& image = StreamImage::get();
    for (auto _ : state) {
        Volume v;
        v.initWithDictionary(Dict::make({{"Path", image.path()}, {"Size", Value::unsignedInteger(2 * kStreamBytes)},
            {"Preferred Block Size", Value::integer(kSector)}, {"WhetherDiskDict", Value::boolean(true)}}));
        CatalogueValidation validation(v, BlockArea::ofMedium(v));
        Sig sig;
        sig.setTypeOfFile(code);
        image.dropCache();
        auto start = std::chrono::steady_clock::now();
        {
            DeviceReadSession session(v.cPath); // the scan thread's
            CatalogueCodeTable::check(validation, atBlock, sig);
        }
        report(state, name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["found MB"] = double(sig.foundSize()) / 1e6;
    }
}

void BM_MpegVideoScan(benchmark::State& state)
{
    sized(state, "video scan", kMpg, 0);
}

void BM_TransportPacketWalk(benchmark::State& state)
{
    sized(state, "packet walk", kMts, kStreamBytes / kSector);
}

} // namespace

BENCHMARK(BM_PlainSequentialRead)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MpegVideoScan)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransportPacketWalk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
