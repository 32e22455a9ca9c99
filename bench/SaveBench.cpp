// Saving recovered files: 1 GiB of files from 1 KiB to 64 MiB (every fourth one of 32 KiB
// and more in four fragments) on an HFS+ volume of the test fixtures' builder, saved into a
// fresh temporary folder, beside plain reads of the same extents (pread, 4 MiB at a time)
// and plain copies (the same reads written file by file, synced or not) in the same run. Warm:
// the image is in the page cache; cold: caches are dropped before each figure (root only).
// Rounds rotate the order of the figures; each figure is the median of its rounds.
//
//     SaveBench [--rounds=5] [--warm-only] [--sync-threads=8]   (in VYN_BENCH_DIR or the temporary folder)
//
// Build in a Release tree with -DVYN_SANITIZE=OFF -DVYN_BUILD_BENCH=ON.
#include "DevicePolicy.h"
#include "DeviceReadSession.h"
#include "HfsImageBuilder.h"
#include "NewDirStore.h"
#include "RecoveredTreeSaver.h"
#include "Volume.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBlock = 4096;
constexpr size_t kPiece = size_t(4) << 20;

fs::path benchFolder()
{
    const char* dir = std::getenv("VYN_BENCH_DIR");
    return dir ? fs::path(dir) : fs::temp_directory_path();
}

// Sizes of 1 KiB to 64 MiB, the larger ones fewer, about 1 GiB in all.
std::vector<uint64_t> fileSizes()
{
    std::vector<uint64_t> sizes;
    const std::pair<uint64_t, int> plan[] = {{64 << 20, 8}, {32 << 20, 4}, {16 << 20, 4}, {8 << 20, 8}, {4 << 20, 16},
        {2 << 20, 16}, {1 << 20, 32}, {512 << 10, 64}, {256 << 10, 64}, {128 << 10, 128}, {64 << 10, 128},
        {32 << 10, 256}, {16 << 10, 256}, {8 << 10, 512}, {4 << 10, 512}, {2 << 10, 512}, {1 << 10, 1024}};
    for (auto [size, count] : plan)
        for (int i = 0; i < count; ++i)
            sizes.push_back(size - uint64_t(i % 7) * 100); // not all a whole number of blocks
    return sizes;
}

struct Bench {
    std::string image;
    HfsImageLayout layout;
    NewDirStore::OwnedTree root;
    std::shared_ptr<Volume> volume;
    uint64_t bytes = 0;
    size_t files = 0;
    // Each file's extents in bytes of the image, with its size.
    struct File {
        std::vector<HfsExtent> extents;
        uint64_t size;
        std::string name;
    };
    std::vector<File> plain;
};

void buildImage(Bench& b)
{
    b.image = (benchFolder() / "vyn-save-bench.img").string();
    HfsImageBuilder builder;
    builder.setBlockSize(kBlock);
    std::vector<uint64_t> sizes = fileSizes();
    std::vector<HfsImageBuilder::EntryId> folders;
    for (int f = 0; f < 16; ++f)
        folders.push_back(builder.addFolder(HfsImageBuilder::root, "Folder " + std::to_string(f)));
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::vector<uint8_t> data(sizes[i]);
        uint64_t x = 0x9E3779B97F4A7C15ull * (i + 1);
        for (size_t k = 0; k + 8 <= data.size(); k += 8) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            std::memcpy(&data[k], &x, 8);
        }
        HfsFileOptions options;
        if (i % 4 == 0 && sizes[i] >= 32 << 10)
            options.dataFragments = 4;
        builder.addFile(folders[i % folders.size()], "file" + std::to_string(i) + ".bin", std::move(data), options);
        b.bytes += sizes[i];
    }
    b.files = sizes.size();
    b.layout = builder.build(b.image);
}

// The tree a scan of the volume gives, from where the builder put everything, all marked.
void makeTree(Bench& b)
{
    auto node = [](uint16_t type, const std::u16string& name) {
        auto* n = new NewDir{};
        n->fileType = type;
        n->selected = 1;
        NewDirStore::setFileName(std::u16string_view(name), n);
        return n;
    };
    b.root.reset(node(kNewDirFolder, u"Root"));
    std::map<uint32_t, NewDir*> byId{{2, b.root.get()}};
    for (size_t i = 1; i < b.layout.entries.size(); ++i) {
        const HfsEntryLayout& e = b.layout.entries[i];
        NewDir* n = node(e.folder ? kNewDirFolder : kNewDirFile, e.name);
        n->fileSize = e.data.logicalSize;
        n->sectorsPerBlock = kBlock / 512;
        for (const HfsExtent& x : e.data.extents)
            NewDirStore::addDataExtStartBlock(x.startBlock, x.blockCount, n);
        NewDir* parent = byId.at(e.parentID);
        n->pndirPointer = parent;
        NewDirStore::addChild(n, parent);
        if (e.folder)
            byId[e.cnid] = n;
        else
            b.plain.push_back({e.data.extents, e.data.logicalSize, "f" + std::to_string(i)});
    }
    for (auto& [id, folder] : byId)
        folder->childrenCount = folder->childrenArrayCount;
    b.volume = std::make_shared<Volume>();
    b.volume->initWithDictionary(Dict::make({{"Path", b.image}, {"Preferred Block Size", Value::integer(512)},
        {"Volume Name", "Bench"}, {"Volume Size In Sectors", Value::unsignedInteger(b.layout.imageBytes / 512)},
        {"Volume Start", Value::unsignedInteger(0)}, {"Volume Scan Type", Value::integer(0)},
        {"Content", "Apple_HFS"}}));
}

bool dropCaches()
{
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    drop.flush();
    return bool(drop);
}

double timed(const std::function<void()>& fn)
{
    auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads each file's extents cut to its size; with into, writes them there, a file each,
// synced before it is closed when sync is set.
void plainPass(const Bench& b, const fs::path* into, bool sync = true)
{
    int in = ::open(b.image.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw std::runtime_error("cannot open the image");
    std::vector<uint8_t> buffer(kPiece);
    for (const Bench::File& f : b.plain) {
        int out = into ? ::open((*into / f.name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644) : -1;
        uint64_t left = f.size;
        for (const HfsExtent& x : f.extents) {
            uint64_t at = uint64_t(x.startBlock) * kBlock, end = at + uint64_t(x.blockCount) * kBlock;
            while (at < end && left) {
                size_t n = size_t(std::min<uint64_t>({kPiece, end - at, left}));
                ssize_t got = ::pread(in, buffer.data(), n, off_t(at));
                if (got != ssize_t(n))
                    throw std::runtime_error("short read of the image");
                if (out >= 0 && ::write(out, buffer.data(), n) != ssize_t(n))
                    throw std::runtime_error("short write");
                at += n;
                left -= n;
            }
        }
        if (out >= 0) {
            if (sync)
                ::fsync(out);
            ::close(out);
        }
    }
    ::close(in);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Builds the volume and times the figures, rounds × figures × (warm, cold).
void run(Bench& b, const fs::path& target, int rounds, bool warmOnly, const RecoveredTreeSaver::Settings& settings)
{
    std::printf("building the volume...\n");
    std::fflush(stdout);
    buildImage(b);
    makeTree(b);
    std::printf("%zu files, %.1f MiB of data, image %.1f MiB, in %s\n", b.files, double(b.bytes) / (1 << 20),
        double(b.layout.imageBytes) / (1 << 20), benchFolder().c_str());

    struct Figure {
        const char* name;
        std::function<void()> run;
        std::vector<double> warm = {}, cold = {};
    };
    std::vector<Figure> figures = {
        {"plain reads of the extents", [&] { plainPass(b, nullptr); }},
        {"plain copy (read, write, fsync per file)", [&] { plainPass(b, &target); }},
        {"plain copy without syncing", [&] { plainPass(b, &target, false); }},
        {"save (RecoveredTreeSaver)",
            [&] {
                DeviceReadSession session(b.volume->cPath);
                RecoveredTreeSaver saver({*b.volume, settings, {}, nullptr, nullptr, {}});
                auto report = saver.saveDir(b.root.get(), target.string());
                if (report.ending != RecoveredTreeSaver::Ending::Completed || report.filesSaved != b.files)
                    throw std::runtime_error("the save did not complete");
            }},
    };
    bool cold = !warmOnly && ::geteuid() == 0 && dropCaches();
    if (!warmOnly && !cold)
        std::printf("cold figures skipped: dropping the page cache needs root\n");
    plainPass(b, nullptr); // the image into the page cache
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < figures.size(); ++k) {
            Figure& f = figures[(k + size_t(round)) % figures.size()];
            for (bool dropped : {false, true}) {
                if (dropped && !cold)
                    continue;
                fs::remove_all(target);
                fs::create_directories(target);
                ::sync();
                if (dropped)
                    dropCaches();
                else
                    plainPass(b, nullptr);
                double took = timed(f.run);
                (dropped ? f.cold : f.warm).push_back(took);
            }
        }
        std::printf("round %d done\n", round + 1);
        std::fflush(stdout);
    }
    const double mib = double(b.bytes) / (1 << 20);
    for (bool dropped : {false, true}) {
        if (dropped && !cold)
            continue;
        std::printf("\n%s (median of %d)\n",
            dropped ? "cold: page cache dropped before each figure" : "warm: image in the page cache", rounds);
        auto of = [&](const Figure& f) { return median(dropped ? f.cold : f.warm); };
        const double read = of(figures[0]), copy = of(figures[1]), unsynced = of(figures[2]), save = of(figures[3]);
        for (const Figure& f : figures)
            std::printf("  %-42s %7.3f s %8.1f MiB/s\n", f.name, of(f), mib / of(f));
        std::printf("  save rate / plain read rate: %.2f   / plain copy rate: %.2f   / unsynced copy rate: %.2f\n",
            read / save, copy / save, unsynced / save);
    }
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    bool warmOnly = false;
    RecoveredTreeSaver::Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--sync-threads=", 15) == 0)
            settings.syncThreads = size_t(std::max(1, std::atoi(argv[i] + 15)));
        else if (std::strcmp(argv[i], "--warm-only") == 0)
            warmOnly = true;
    }
    DevicePolicy::setAcceptImageFiles(true);
    const fs::path target = benchFolder() / "vyn-save-bench-target";
    std::error_code ec;
    if (fs::space(benchFolder(), ec).available < (uint64_t(5) << 29)) {
        std::printf("SaveBench skipped: %s needs 2.5 GiB free for the image and the saved files\n",
            benchFolder().c_str());
        return 0;
    }
    Bench b;
    // The image and the saved files go on every way out: they take 2 GiB.
    struct Cleanup {
        const Bench& b;
        const fs::path& target;
        ~Cleanup()
        {
            std::error_code ec;
            fs::remove_all(target, ec);
            if (!b.image.empty())
                fs::remove(b.image, ec);
        }
    } cleanup{b, target};
    try {
        run(b, target, rounds, warmOnly, settings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "SaveBench: %s\n", e.what());
        return 1;
    }
    return 0;
}
