// Scans of a block device with and without the read session that holds one descriptor for
// the whole scan. A generated 1 GiB image (filler bytes and an HFS+ volume of 200,000 files
// built by the test image builder) is attached as a loop device with direct I/O, so what is
// read comes from the disk below and not from the image's page cache; the page cache is
// dropped before each figure. Figures, in MB/s of what each one read, beside `dd bs=1M` of
// the same device: the lost-volume search, and the HFS+ normal scan (its header checks,
// node search, walk and orphan pass). Without the session each read opens and closes the
// device, which drops the device's page cache and with it the read-ahead.
//
// Needs root, loop devices and a writable /proc/sys/vm/drop_caches; skips, saying so,
// without them. The image lies in the temporary folder, or in VYN_BENCH_DIR. Build in a
// Release tree: -DCMAKE_BUILD_TYPE=Release -DVYN_BUILD_BENCH=ON (with the tests' fixtures).
//   DeviceSessionBench [--rounds=N]   (3 by default; each figure is the median of its rounds)
#include "CatalogNodeSearch.h"
#include "CountedPosixDevice.h"
#include "DMedia.h"
#include "DeviceReadSession.h"
#include "HfsImageBuilder.h"
#include "LoopDevice.h"
#include "NewDirStore.h"
#include "Volume.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr uint64_t kImageBytes = 1ull << 30;
constexpr uint32_t kSector = 512;
constexpr uint64_t kVolumeOffset = 1 << 20;
constexpr uint32_t kFolders = 2'000;
constexpr uint32_t kFilesPerFolder = 100;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool dropCaches()
{
    ::sync();
    int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, "3", 1) == 1;
    ::close(fd);
    return ok;
}

std::string whySkipped()
{
    if (std::string why = LoopDevice::whyUnavailable(); !why.empty())
        return why;
    if (!dropCaches())
        return "the page cache cannot be dropped (/proc/sys/vm/drop_caches is not writable)";
    return {};
}

// The image: filler bytes that hold no header signature, the volume at kVolumeOffset. The
// volume is built in a child process, so the builder's memory is not the benchmark's.
bool buildImage(const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::vector<uint8_t> filler(1 << 20);
    for (size_t i = 0; i < filler.size(); ++i)
        filler[i] = uint8_t(0x5A ^ (i * 7 >> 3));
    for (uint64_t at = 0; at < kImageBytes; at += filler.size())
        if (::pwrite(fd, filler.data(), filler.size(), off_t(at)) != ssize_t(filler.size()))
            return false;
    ::close(fd);
    pid_t child = ::fork();
    if (child == 0) {
        try {
            HfsImageBuilder b;
            b.setVolumeName("Bench").setBlockSize(1024);
            for (uint32_t f = 0; f < kFolders; ++f) {
                auto folder = b.addFolder(HfsImageBuilder::root, "folder" + std::to_string(f));
                for (uint32_t i = 0; i < kFilesPerFolder; ++i)
                    b.addFile(folder, "IMG_" + std::to_string(i) + ".jpg", {uint8_t(i), uint8_t(f), 0xFF, 0xD8});
            }
            if (b.imageBytes() + kVolumeOffset > kImageBytes) {
                std::fprintf(stderr, "the volume (%llu bytes) does not fit the image\n", (unsigned long long)b.imageBytes());
                std::_Exit(1);
            }
            b.build(path, kVolumeOffset);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "building the volume failed: %s\n", e.what());
            std::_Exit(1);
        }
        std::_Exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// On a virtual machine that hands freed memory back to its host (free page reporting), a
// page-cache page put on a frame handed back costs a fault on the host, and a figure that
// follows a long one meets more such frames than one that follows a short one: 5 or 10 times
// slower on the machine this was written on. Each run therefore starts on frames just
// written: as much memory as the device holds, and a quarter more, is written and freed.
void touchFreeMemory()
{
    const size_t bytes = kImageBytes + kImageBytes / 4;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    std::memset(p, 1, bytes);
    ::munmap(p, bytes);
}

// One figure: the runs of one body, each from a dropped page cache.
struct Figure {
    std::string name;
    std::function<uint64_t()> body; // returns the bytes it read
    std::vector<double> rates;      // MB/s of each round
    std::vector<double> times;      // seconds of each round

    void run()
    {
        if (!dropCaches())
            std::fprintf(stderr, "dropping the page cache failed before %s\n", name.c_str());
        touchFreeMemory();
        auto start = std::chrono::steady_clock::now();
        uint64_t bytes = body();
        double seconds = secondsSince(start);
        rates.push_back(seconds > 0 ? double(bytes) / 1e6 / seconds : 0);
        times.push_back(seconds);
    }
    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
    double rate() const { return median(rates); }
};

uint64_t dd(const std::string& device)
{
    std::string program = "dd", in = "if=" + device, out = "of=/dev/null", block = "bs=1M", quiet = "status=none";
    char* argv[] = {program.data(), in.data(), out.data(), block.data(), quiet.data(), nullptr};
    pid_t child = 0;
    int status = 0;
    if (::posix_spawnp(&child, "dd", nullptr, nullptr, argv, environ) != 0 || ::waitpid(child, &status, 0) != child
        || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 0;
    return kImageBytes;
}

// The search's reads alone: runs of 63 sectors through one descriptor, nothing examined.
uint64_t runsThroughOneDescriptor(const std::string& device)
{
    std::vector<uint8_t> buffer(63 * kSector);
    int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    uint64_t total = 0;
    for (uint64_t at = 0; at < kImageBytes; at += buffer.size()) {
        ssize_t n = ::pread(fd, buffer.data(), buffer.size(), off_t(at));
        if (n <= 0)
            break;
        total += uint64_t(n);
    }
    ::close(fd);
    return total;
}

uint64_t lostVolumeSearch(const std::string& device, CountedPosixDevice::Mode mode, size_t& found)
{
    CountedPosixDevice counted(mode);
    DMedia media(device, kSector, kImageBytes / kSector);
    media.volumeScanArray = Array::make();
    ArrayRef records = Array::make();
    media.initializeForVolumeThoroughScan(Array::make({records, Array::make()}));
    found = records->count();
    return counted.bytesRead();
}

// Where the normal scan holds its session.
enum class ScanSession { None, Walk, WholeScan };

uint64_t normalScan(const std::string& device, ScanSession where, uint32_t& files)
{
    CountedPosixDevice counted(where == ScanSession::None ? CountedPosixDevice::ReopenEachRead : CountedPosixDevice::Hold);
    std::optional<DeviceReadSession> whole;
    if (where == ScanSession::WholeScan)
        whole.emplace(device);
    Volume v;
    v.initWithDictionary(Dict::make({{"Path", device}, {"Preferred Block Size", Value::integer(kSector)},
        {"Volume Name", "Bench"}, {"Volume Size In Sectors", Value::unsignedInteger((kImageBytes - kVolumeOffset) / kSector)},
        {"Volume Start", Value::unsignedInteger(kVolumeOffset / kSector)}, {"Volume Scan Type", Value::integer(0)},
        {"Content", "Apple_HFS"}}));
    v.resetSigArraysAndBtreesAndOthers();
    if (v.initializeVIB() && v.checkCatalogAndExtentsFile() == HfsReadResult::Ok) {
        CatalogNodeSearch(v).runSearches();
        v.makeTree();
        if (v.orphEntriesTotal)
            v.processOrphanEntriesWithIncrement(false, false);
    }
    files = v.fileCount;
    if (v.dirRoot)
        NewDirStore::freeNDir(v.dirRoot);
    v.dirRoot = nullptr;
    return counted.bytesRead();
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::string why = whySkipped(); !why.empty()) {
        std::printf("DeviceSessionBench skipped: %s\n", why.c_str());
        return 0;
    }
    const char* dir = std::getenv("VYN_BENCH_DIR");
    std::filesystem::path folder = dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
    std::string pattern = (folder / "vyn-session-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::printf("DeviceSessionBench skipped: no folder for the image in %s\n", folder.c_str());
        return 0;
    }
    const std::string image = pattern + "/disk.img";
    std::printf("building a 1 GiB image with an HFS+ volume of %u files...\n", kFolders * kFilesPerFolder);
    std::fflush(stdout);
    int status = 1;
    if (buildImage(image)) {
        LoopDevice loop(image, LoopDevice::DirectIo);
        if (loop.device().empty()) {
            std::printf("DeviceSessionBench skipped: no loop device could be attached: %s\n", loop.error().c_str());
            status = 0;
        } else {
            const std::string& device = loop.device();
            size_t volumes = 0;
            uint32_t files = 0;
            std::vector<Figure> figures{
                {"dd bs=1M", [&] { return dd(device); }},
                {"63-sector reads through one descriptor", [&] { return runsThroughOneDescriptor(device); }},
                {"lost-volume search, each read opening the device",
                    [&] { return lostVolumeSearch(device, CountedPosixDevice::ReopenEachRead, volumes); }},
                {"lost-volume search, one session",
                    [&] { return lostVolumeSearch(device, CountedPosixDevice::Hold, volumes); }},
                {"normal scan, each read opening the device",
                    [&] { return normalScan(device, ScanSession::None, files); }},
                {"normal scan, a session for the walk only",
                    [&] { return normalScan(device, ScanSession::Walk, files); }},
                {"normal scan, one session for all its steps",
                    [&] { return normalScan(device, ScanSession::WholeScan, files); }},
            };
            // Rounds interleave the figures, each round starting one figure later, so that
            // neither a busy moment of the machine's disk nor what ran just before falls on
            // one figure alone.
            for (int round = 0; round < rounds; ++round)
                for (size_t i = 0; i < figures.size(); ++i)
                    figures[(i + size_t(round)) % figures.size()].run();
            std::printf("%s, direct I/O, page cache dropped before each run; median of %d runs:\n", device.c_str(),
                rounds);
            const double plain = figures[0].rate();
            for (const Figure& f : figures) {
                std::printf("  %-52s %8.1f MB/s %6.2f s", f.name.c_str(), f.rate(), Figure::median(f.times));
                if (&f != &figures[0])
                    std::printf("  %5.2f of dd", plain > 0 ? f.rate() / plain : 0);
                std::printf("   (runs:");
                for (double r : f.rates)
                    std::printf(" %.0f", r);
                std::printf(")\n");
            }
            std::printf("  volumes found by the search: %zu; files found by the scan: %u\n", volumes, files);
            std::printf("  whole-disk photo search: not built yet, no figure\n");
            status = plain > 0 ? 0 : 1;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return status;
}
