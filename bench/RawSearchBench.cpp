// The whole-disk photo search, and the catalogue search with every type of the built-in
// "recover files" catalogue marked, over a 2 GiB image of random bytes with JPEG, PNG, GIF,
// BMP and PSD files planted in it (built at run time), beside a plain sequential read of the
// image and PhotoRec (Debian package testdisk) on the same image, each from a cold page cache. Prints
// MB/s for each, the ratio to the plain read, and how many planted files each found with
// their bytes. The image lies in the temporary folder (or VYN_BENCH_DIR) and is removed at
// exit. Build in a Release tree with -DVYN_SANITIZE=OFF -DVYN_BUILD_BENCH=ON.
#include "CarvingRawSearch.h"
#include "DevicePolicy.h"
#include "DeviceReadSession.h"
#include "ExternalTool.h"
#include "NewDirStore.h"
#include "RandomImageFile.h"
#include "ScanTreeNodes.h"
#include "Sig.h"
#include "SigCatalogueArchive.h"
#include "SigNode.h"
#include "StillImageFiles.h"
#include "Volume.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kImageBytes = uint64_t(2) << 30;
constexpr uint32_t kSector = 512;

struct Planted {
    const char* format;
    uint64_t offset;
    std::vector<uint8_t> bytes;
};

std::map<std::string, double> gSeconds;
// Processor seconds, all threads (PhotoRec's as a child process): on a machine shared with
// other work the wall times also measure how much of a processor each run was given.
std::map<std::string, double> gCpu;
std::map<std::string, size_t> gFound;

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double processCpu()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double childrenCpu()
{
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The image, made on first use and removed at exit, with its planted files.
class BenchImage {
public:
    static BenchImage& get()
    {
        static BenchImage image;
        return image;
    }
    const std::string& path() const { return path_; }
    const fs::path& folder() const { return folder_; }
    const std::vector<Planted>& planted() const { return planted_; }
    // The image's pages leave the page cache, so the next pass reads the disk (unless
    // VYN_BENCH_WARM is set: then every pass reads the page cache).
    void dropCache() const
    {
        if (!std::getenv("VYN_BENCH_WARM"))
            RandomImageFile::dropFromPageCache(path_);
    }
    ~BenchImage() { fs::remove_all(folder_); }

private:
    BenchImage()
    {
        const char* dir = std::getenv("VYN_BENCH_DIR");
        std::string pattern = ((dir ? fs::path(dir) : fs::temp_directory_path()) / "vyn-raw-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make the benchmark folder");
        folder_ = pattern;
        path_ = (folder_ / "disk.img").string();
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool ok = fd >= 0 && RandomImageFile::write(fd, kImageBytes);
        // Ten of each format, every other one on a 4096-byte boundary, spread over the image.
        const std::vector<std::pair<const char*, std::vector<uint8_t>>> kinds = {{"jpg",
                                                                                     StillImageFiles::jpeg(3 << 20)},
            {"jpg", StillImageFiles::jpeg(150000)}, {"png", StillImageFiles::png(2 << 20)},
            {"png", StillImageFiles::png(60000)}, {"gif", StillImageFiles::gif(1 << 20)},
            {"gif", StillImageFiles::gif(20000)}, {"bmp", StillImageFiles::bmp(1200, 900)},
            {"bmp", StillImageFiles::bmp(64, 48)}, {"psd", StillImageFiles::psd(800, 600)},
            {"psd", StillImageFiles::psd(120, 90)}};
        const size_t count = kinds.size() * 5;
        for (size_t i = 0; i < count && ok; ++i) {
            const auto& [format, bytes] = kinds[i % kinds.size()];
            uint64_t at = (i + 1) * (kImageBytes / (count + 1)) / 4096 * 4096 + (i % 2 ? 0 : 7 * kSector);
            ok = ::pwrite(fd, bytes.data(), bytes.size(), off_t(at)) == ssize_t(bytes.size());
            planted_.push_back({format, at, bytes});
        }
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            throw std::runtime_error("cannot write the benchmark image");
        DevicePolicy::setAcceptImageFiles(true);
    }

    fs::path folder_;
    std::string path_;
    std::vector<Planted> planted_;
};

void report(benchmark::State& state, const char* name, double elapsed)
{
    gSeconds[name] = elapsed;
    state.SetIterationTime(elapsed);
    state.counters["MB/s"] = double(kImageBytes) / 1e6 / elapsed;
    if (gSeconds.count("plain read"))
        state.counters["of plain read"] = gSeconds["plain read"] / elapsed;
}

void BM_PlainSequentialRead(benchmark::State& state)
{
    const auto& image = BenchImage::get();
    std::vector<uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        image.dropCache();
        auto start = std::chrono::steady_clock::now();
        const double cpu = processCpu();
        int fd = ::open(image.path().c_str(), O_RDONLY | O_CLOEXEC);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        uint64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += uint64_t(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
        gCpu["plain read"] = processCpu() - cpu;
        report(state, "plain read", seconds(start));
    }
}

std::shared_ptr<SigNode> photoType(const char* extension)
{
    Sig sig;
    sig.setTypeOfFile(1);
    sig.setExtension(extension);
    auto node = std::make_shared<SigNode>();
    node->setFileTypeSigNode(SigNode::kFileTypeNode);
    node->setSig(&sig);
    return node;
}

std::vector<uint8_t> readBytes(const std::string& path, uint64_t offset, uint64_t size)
{
    std::vector<uint8_t> out(size);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = fd >= 0 ? ::pread(fd, out.data(), out.size(), off_t(offset)) : -1;
    if (fd >= 0)
        ::close(fd);
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

bool startsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Planted files that a found node holds from its first sector, whole.
size_t foundWhole(const Volume& v, const BenchImage& image)
{
    size_t found = 0;
    for (const Planted& p : image.planted())
        for (const NewDir* folder : NewDirStore::children(v.dirRoot))
            for (const NewDir* file : NewDirStore::children(folder))
                if (file->dataExtList && file->dataExtList->startBlock * kSector == p.offset
                    && startsWith(readBytes(image.path(), p.offset, file->fileSize), p.bytes))
                    ++found;
    return found;
}

std::shared_ptr<Volume> diskVolume(const BenchImage& image)
{
    auto v = std::make_shared<Volume>();
    v->initWithDictionary(Dict::make({{"Path", image.path()}, {"Size", Value::unsignedInteger(kImageBytes)},
        {"Preferred Block Size", Value::integer(kSector)}, {"WhetherDiskDict", Value::boolean(true)}}));
    v->setRawSearchStart(0, 100);
    v->resetSigArraysAndBtreesAndOthers();
    ScanTreeNodes::makeRoot(*v);
    return v;
}

// An empty snapshot pair in the image's folder, as the controller makes it.
CarvingRawSearch::SnapshotFiles emptySnapshot(const BenchImage& image)
{
    CarvingRawSearch::SnapshotFiles files{(image.folder() / "snapshot.dat").string(),
        (image.folder() / "snapshot-info.dat").string()};
    std::ofstream(files.dataFile).close();
    std::ofstream(files.positionFile).close();
    return files;
}

// One search over the image, timed from a cold cache, with the planted files it found.
template <class Run>
void timeSearch(benchmark::State& state, const char* name, const BenchImage& image, Volume& v, Run run)
{
    image.dropCache();
    auto start = std::chrono::steady_clock::now();
    const double cpu = processCpu();
    {
        DeviceReadSession session(v.cPath); // the scan thread's
        run();
    }
    gCpu[name] = processCpu() - cpu;
    report(state, name, seconds(start));
    gFound[name] = foundWhole(v, image);
    state.counters["files"] = double(v.fileCount);
    NewDirStore::freeNDir(v.dirRoot);
    v.dirRoot = nullptr;
}

void BM_WholeDiskCatalogueSearch(benchmark::State& state)
{
    const auto& image = BenchImage::get();
    Sig::registerArchiveClass();
    SigNode::registerArchiveClass();
    std::ifstream f(std::string(VYN_CATALOGUE_DIR) + "/Sig_FR.dat", std::ios::binary);
    auto read = SigCatalogueArchive::read(std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {}));
    if (!read.ok()) {
        state.SkipWithError(("the built-in catalogue cannot be read: " + read.error).c_str());
        return;
    }
    for (auto _ : state) {
        auto v = diskVolume(image);
        v->sigArray = Array::make();
        for (const auto& category : read.catalogue)
            for (const auto& type : category->children())
                v->sigArray->addObject(Value(type));
        CarvingRawSearch search(emptySnapshot(image));
        search.populateBTreeSigArray(*v);
        timeSearch(state, "catalogue", image, *v, [&] { search.signatureSearchDiskStartAt(*v, 0); });
    }
}

void BM_WholeDiskPhotoSearch(benchmark::State& state)
{
    const auto& image = BenchImage::get();
    for (auto _ : state) {
        auto v = diskVolume(image);
        v->sigArray = Array::make();
        for (const char* ext : {"jpg", "png", "gif", "bmp", "psd"})
            v->sigArray->addObject(Value(photoType(ext)));
        CarvingRawSearch search(emptySnapshot(image));
        if (const char* kib = std::getenv("VYN_BENCH_CHUNK_KIB"))
            search.setChunkBytes(uint64_t(std::atoi(kib)) << 10);
        timeSearch(state, "photo search", image, *v, [&] { search.signatureSearchDiskPhotoMethodStartAt(*v, 0); });
    }
}

// Planted files some file PhotoRec wrote begins with.
size_t foundByPhotoRec(const fs::path& out, const BenchImage& image)
{
    std::vector<std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file() && entry.path().filename() != "report.xml"
            && entry.path().filename() != "photorec.log") {
            std::ifstream f(entry.path(), std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
    size_t found = 0;
    for (const Planted& p : image.planted())
        for (const auto& f : files)
            if (startsWith(f, p.bytes)) {
                ++found;
                break;
            }
    return found;
}

void BM_PhotoRec(benchmark::State& state)
{
    const auto& image = BenchImage::get();
    if (!ExternalTool::available("photorec")) {
        state.SkipWithError("photorec is not installed (Debian package testdisk)");
        return;
    }
    for (auto _ : state) {
        fs::path out = image.folder() / "photorec";
        fs::remove_all(out);
        fs::create_directories(out);
        image.dropCache();
        // It writes photorec.log where it runs.
        const fs::path here = fs::current_path();
        fs::current_path(out);
        auto start = std::chrono::steady_clock::now();
        const double cpu = childrenCpu();
        auto r = ExternalTool::run({"photorec", "/log", "/d", (out / "recup").string(), "/cmd", image.path(),
            "fileopt,everything,enable,wholespace,search"});
        double elapsed = seconds(start);
        gCpu["photorec"] = childrenCpu() - cpu;
        fs::current_path(here);
        if (!r.ok())
            state.SkipWithError(("photorec failed: " + r.err).c_str());
        report(state, "photorec", elapsed);
        gFound["photorec"] = foundByPhotoRec(out, image);
        fs::remove_all(out);
    }
}

BENCHMARK(BM_PlainSequentialRead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeDiskPhotoSearch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeDiskCatalogueSearch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoRec)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("making a 2 GiB image with planted pictures...\n");
    std::fflush(stdout);
    const auto& image = BenchImage::get();
    benchmark::RunSpecifiedBenchmarks();
    const double read = gSeconds["plain read"];
    for (const char* name : {"plain read", "photo search", "catalogue", "photorec"}) {
        if (!gSeconds.count(name))
            continue;
        double s = gSeconds[name];
        std::printf("%-13s %7.3f s %7.1f MB/s  %.2f of the plain read  (processor %.3f s)", name, s,
            double(kImageBytes) / 1e6 / s, read > 0 ? read / s : 0.0, gCpu[name]);
        if (gFound.count(name))
            std::printf("  %zu of %zu planted files found with their bytes", gFound[name], image.planted().size());
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
