// Recovery sessions of a large scan: a tree of a million entries (1,000 folders of 1,000
// files, one to three extents each) saved as a session file and opened again (read, then
// rebuilt into fresh nodes), beside a plain write of the same number of bytes (written in
// 1 MiB pieces and synced) and a plain read of the file (4 MiB at a time), in the same run,
// warm. Each figure is the median of its rounds.
//
//     SessionBench [--rounds=3] [--folders=1000]   (in VYN_BENCH_DIR or the temporary folder)
//
// Build in a Release tree with -DVYN_SANITIZE=OFF -DVYN_BUILD_BENCH=ON and the tests (it uses their
// session helpers).
#include "Extent.h"
#include "NewDirStore.h"
#include "RecoverySessionFile.h"
#include "RecoverySessionReader.h"
#include "RecoverySessionWriter.h"
#include "SessionTestSupport.h"
#include "SessionTreeRebuild.h"
#include "Volume.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using sessiontest::node;

namespace {

using Clock = std::chrono::steady_clock;

// Takes the clock when called and returns fractional seconds. The steady clock never runs
// backwards, so a change of the system's time during a round cannot give a negative figure.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's rounds keep their order. The list must not be empty. With an
// even count it returns the upper of the two middle values: 1, 2, 3 and 4 give 3, at index 4 / 2.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

NewDirStore::OwnedTree bigTree(int folders, int filesEach)
{
    NewDirStore::OwnedTree root(node(nullptr, kNewDirFolder, u"Root"));
    NewDirStore::setPathName(std::u16string_view(u"1"), root.get());
    uint32_t block = 100;
    for (int f = 0; f < folders; ++f) {
        std::string folderName = "Folder " + std::to_string(f);
        NewDir* folder = node(root.get(), kNewDirFolder, std::u16string(folderName.begin(), folderName.end()));
        NewDirStore::setPathName(std::u16string_view(u"1/Root"), folder);
        for (int i = 0; i < filesEach; ++i) {
            char name[32];
            // The number runs on across folders, so file names are unique in the whole tree: file
            // 5 of folder 2 is IMG_002005.JPG. Six digits hold the default million, and larger
            // trees simply get longer names.
            std::snprintf(name, sizeof name, "IMG_%06d.JPG", f * filesEach + i);
            std::string text(name);
            NewDir* file = node(folder, kNewDirFile, std::u16string(text.begin(), text.end()));
            file->fileSize = 40000 + uint64_t(i) * 13;
            file->sectorsPerBlock = 8;
            file->createDate = 3000000000u + uint32_t(i);
            file->modDate = file->createDate;
            // One file in five is deleted: 200 of the 1,000 in a folder.
            file->deleted = i % 5 == 0;
            // File i gets i % 3 + 1 extents, so files 0, 1 and 2 take one, two and three. The
            // start block is shared by the whole tree and moves on by 3 each time, so no two
            // extents start at the same block. A folder of 1,000 files uses 1,999 extents.
            for (int e = 0; e <= i % 3; ++e, block += 3)
                NewDirStore::addDataExtStartBlock(block, 2, file);
        }
    }
    // Runs once every node is in place, because the arrays are made from the finished lists of
    // children.
    NewDirStore::fillChildrenDirectArrays(root.get());
    return root;
}

bool plainWrite(const std::string& path, uint64_t bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::vector<uint8_t> piece(1 << 20, 0x5a);
    // A write may take fewer bytes than asked, so progress follows its return value and the last
    // piece is cut to what is left. A return of 0 counts as a failure, which keeps the loop from
    // spinning without progress.
    for (uint64_t done = 0; done < bytes;) {
        size_t n = size_t(std::min<uint64_t>(piece.size(), bytes - done));
        ssize_t w = write(fd, piece.data(), n);
        if (w <= 0) {
            close(fd);
            return false;
        }
        done += uint64_t(w);
    }
    // The sync is part of the timed work; without it the data could still be waiting in memory.
    // Its result is kept aside so that the file is closed even when the sync fails.
    bool ok = fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

uint64_t plainRead(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::vector<uint8_t> piece(4 << 20);
    uint64_t total = 0;
    // Each read starts at the total so far, so a short read just continues from there. The end of
    // the file and an error both end the loop, and the caller tells them apart by comparing the
    // total with the expected size.
    for (ssize_t n; (n = pread(fd, piece.data(), piece.size(), off_t(total))) > 0;)
        total += uint64_t(n);
    close(fd);
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    int folders = 1000;
    for (int i = 1; i < argc; ++i) {
        // The 9 and 10 are the lengths of the option prefixes, so the number starts right after
        // them. Text that is no number reads as 0 and is raised to 1, which keeps the medians from
        // getting an empty list.
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--folders=", 10) == 0)
            folders = std::max(1, std::atoi(argv[i] + 10));
    }
    Volume::registerArchiveClass();
    Extent::registerArchiveClass();
    const char* env = std::getenv("VYN_BENCH_DIR");
    // The benchmark works in a subfolder of its own, so the removal at the end leaves the rest of
    // the chosen folder alone.
    const fs::path dir = fs::path(env ? env : fs::temp_directory_path().string()) / "vyn-session-bench";
    fs::create_directories(dir);
    const std::string session = (dir / "bench.kvd").string();
    const std::string plain = (dir / "plain.bin").string();

    auto volume = sessiontest::partitionVolume("/dev/sdz", uint64_t(1) << 32);
    NewDirStore::OwnedTree tree = bigTree(folders, 1000);

    // One entry per round. In this function these names hide the system calls write, open and
    // read, which is why the plain passes sit in functions outside it.
    std::vector<double> save, write, open, reading, read;
    uint64_t records = 0;
    uint64_t bytes = 0;
    for (int r = 0; r < rounds; ++r) {
        auto start = Clock::now();
        RecoverySessionWriter::Result saved =
            RecoverySessionWriter::saveScanInfo(session, volume, {}, tree.get(), std::nullopt);
        save.push_back(secondsSince(start));
        if (!saved.saved) {
            std::fprintf(stderr, "the session was not saved: %s\n", saved.error.c_str());
            return 1;
        }
        records = saved.records;
        // The size of the session just saved sets how much the plain write puts out and how much
        // the plain read must return.
        bytes = fs::file_size(session);

        start = Clock::now();
        if (!plainWrite(plain, bytes)) {
            std::fprintf(stderr, "the plain write failed\n");
            return 1;
        }
        write.push_back(secondsSince(start));

        start = Clock::now();
        std::string error;
        int fd = RecoverySessionFile::openForReading(session, error);
        RecoverySessionReader::Result opened = RecoverySessionReader::openScanInfo(fd);
        close(fd);
        if (!opened.session) {
            std::fprintf(stderr, "the session did not open: %s\n", opened.error.c_str());
            return 1;
        }
        // Both this figure and the next count from the same start, so the opening time includes
        // the reading time.
        reading.push_back(secondsSince(start));
        // The root is moved out of the session, which no longer owns it. The rebuilt tree lives
        // until the end of the round, so freeing it falls outside every timed span.
        NewDirStore::OwnedTree rebuilt =
            SessionTreeRebuild::setSelectedVolumeDirRoot(std::move(opened.session->root), true);
        open.push_back(secondsSince(start));

        start = Clock::now();
        // A short read would make the base of the ratio too small, so a differing total ends the
        // run.
        if (plainRead(session) != bytes)
            return 1;
        read.push_back(secondsSince(start));
    }
    const double mib = double(bytes) / (1 << 20);
    std::printf("session of %llu records, %.1f MiB, %d rounds (medians, warm)\n", (unsigned long long)records, mib,
        rounds);
    // Each ratio divides two medians, which may come from different rounds. A save of 3 s beside a
    // plain write of 2 s prints 1.50.
    std::printf("save   %8.3f s  %8.1f MiB/s   plain write+sync %8.3f s   ratio %.2f\n", median(save),
        mib / median(save), median(write), median(save) / median(write));
    std::printf("open   %8.3f s  %8.1f MiB/s   plain read       %8.3f s   ratio %.2f\n", median(open),
        mib / median(open), median(read), median(open) / median(read));
    // The rebuilding time is what remains of the opening: medians of 1.4 s to open and 0.8 s to
    // read leave 0.6 s.
    std::printf("       of which reading the records %.3f s, rebuilding the tree %.3f s\n", median(reading),
        median(open) - median(reading));
    fs::remove_all(dir);
    return 0;
}
