// Builds the two large tree shapes, runs the end-of-scan post-processing and frees the tree,
// printing the time of each step and the heap bytes per file node.
#include "NewDirStore.h"
#include "SystemLog.h"
#include "TreePostProcessing.h"
#include "Volume.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using S = NewDirStore;
using P = TreePostProcessing;

// Counts the bytes the allocator has handed out in the whole process, with its own overhead per
// block. Only the difference between two readings says something about a tree.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// The deleted flag goes to the files only, not to their folders. Neither count may be 0, because
// results are divided by their product.
struct Shape {
    uint32_t folders;
    uint32_t filesPerFolder;
    bool deleted;
};

// The braces zero the fields that are not set here. The node knows its parent, but the parent does
// not know the node until the caller adds it as a child.
NewDir* makeNode(uint16_t type, uint32_t id, NewDir* parent)
{
    auto* dir = new NewDir{};
    dir->fileType = type;
    dir->fileID = id;
    dir->pndirPointer = parent;
    dir->sectorsPerBlock = 1;
    return dir;
}

// Numbers follow the order of creation: the first folder is 9, its thousand files are 10 to 1009,
// and the second folder is 1010. The root and the folders are named in both variants;
// namesAndExtents decides only about the files.
NewDir* buildTree(const Shape& shape, bool namesAndExtents)
{
    NewDir* root = makeNode(kNewDirFolder, 2, nullptr);
    S::setFileName("Root", root);
    S::setPathName("1", root);
    uint32_t id = 9;
    for (uint32_t f = 0; f < shape.folders; ++f) {
        NewDir* folder = makeNode(kNewDirFolder, id++, root);
        // The explicit std::string gives both branches the same type. A lone folder gets a fixed
        // name, several are numbered from 0.
        S::setFileName(shape.folders == 1 ? std::string("Lost Files") : "folder" + std::to_string(f), folder);
        S::addChild(folder, root);
        for (uint32_t i = 0; i < shape.filesPerFolder; ++i) {
            NewDir* file = makeNode(kNewDirFile, id++, folder);
            file->fileSize = 4096;
            file->fileCount = 1;
            file->deleted = shape.deleted;
            if (namesAndExtents) {
                S::setFileName("file" + std::to_string(i) + ".jpg", file);
                S::addDataExtStartBlock(i, 1, file);
            }
            S::addChild(file, folder);
            // The totals are kept up by hand as files are added, so the folder is complete when
            // the inner loop ends.
            folder->fileSize += file->fileSize;
            folder->fileCount += 1;
            folder->childrenCount += 1;
        }
        // Must follow the inner loop, since it adds the folder's finished totals. The extra 1 is
        // the folder itself: 1,000 folders of 1,000 files give the root a childrenCount of
        // 1,001,000.
        root->fileSize += folder->fileSize;
        root->fileCount += folder->fileCount;
        root->childrenCount += folder->childrenCount + 1;
    }
    return root;
}

// The end of a scan, as a scan thread runs it (no controller is listening).
void postProcess(NewDir* root)
{
    // The volume lives only for this call, while the caller goes on using the root and frees it
    // afterwards.
    Volume volume;
    volume.filterTreeForMedia = true;
    volume.dirRoot = root;
    volume.processDuplicateEntries();
}

// The same passes for a tree without names, leaving out the two that look at names, so
// that the tree keeps no name at all.
void postProcessUnnamed(NewDir* root)
{
    P::removeZeroSizeFolders(root);
    P::rearrangeTreeFromDir(root);
    P::rearrangeDeletedTree(root);
    // Comes last, so that the arrays match the children as the passes above left them.
    S::fillChildrenDirectArrays(root);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void runShape(benchmark::State& state, const Shape& shape)
{
    const double files = double(shape.folders) * shape.filesPerFolder;
    for (auto _ : state) {
        // This one reading is the base for both heap figures of the full tree, before and after
        // the passes.
        size_t before = heapInUse();
        auto start = std::chrono::steady_clock::now();
        NewDir* root = buildTree(shape, true);
        double buildSeconds = secondsSince(start);
        // The root and the folders are spread over the files too. With a million files in one
        // folder their share vanishes.
        double fullBuilt = double(heapInUse() - before) / files;

        start = std::chrono::steady_clock::now();
        postProcess(root);
        double postSeconds = secondsSince(start);
        // Read before the tree is freed, so it includes what the passes added and leaves out what
        // they released.
        double fullDone = double(heapInUse() - before) / files;
        start = std::chrono::steady_clock::now();
        S::freeNDir(root);
        double freeSeconds = secondsSince(start);

        // the same tree without names and extents, to see the node's own cost
        state.PauseTiming();
        // A fresh base, read once the full tree is gone. The pause keeps this second tree out of
        // the library's time and has to be ended within the same iteration.
        before = heapInUse();
        NewDir* bare = buildTree(shape, false);
        double bareBuilt = double(heapInUse() - before) / files;
        postProcessUnnamed(bare);
        double bareDone = double(heapInUse() - before) / files;
        S::freeNDir(bare);
        state.ResumeTiming();

        state.counters["build_s"] = buildSeconds;
        state.counters["post_s"] = postSeconds;
        state.counters["free_s"] = freeSeconds;
        state.counters["B/file_bare_built"] = bareBuilt;
        state.counters["B/file_bare_done"] = bareDone;
        state.counters["B/file_full_done"] = fullDone;
        // The time per file is the seconds times 1e9 over the number of files: 0.5 s for a million
        // files is 500 ns.
        std::printf("%u folders x %u files (%s): build %.3f s, post-processing %.3f s (%.0f ns per file), "
                    "free %.3f s\n"
                    "  heap per file node without name and extent: %.1f B as built, %.1f B after post-processing\n"
                    "  heap per file node with name and extent:    %.1f B as built, %.1f B after post-processing\n"
                    "  sizeof(NewDir) %zu B, sizeof(NewDirP) %zu B\n",
            shape.folders, shape.filesPerFolder, shape.deleted ? "deleted" : "live", buildSeconds, postSeconds,
            postSeconds * 1e9 / files, freeSeconds, bareBuilt, bareDone, fullBuilt, fullDone, sizeof(NewDir), sizeof(NewDirP));
    }
}

void BM_ThousandFoldersOfThousandFiles(benchmark::State& state)
{
    // Log lines go to a function that drops them, so printing them does not count in the times.
    // Each benchmark sets this itself, so it also holds when a filter runs just one of them.
    SystemLog::setSink([](const std::string&) {});
    runShape(state, {1000, 1000, false});
}

void BM_OneFolderOfMillionFiles(benchmark::State& state)
{
    SystemLog::setSink([](const std::string&) {});
    runShape(state, {1, 1000000, true});
}

// A quarter of the large folder, to see the cost per file stay flat as the folder grows.
void BM_OneFolderOfQuarterMillionFiles(benchmark::State& state)
{
    SystemLog::setSink([](const std::string&) {});
    // Compare the nanoseconds per file with those of the million-file folder: work that grew with
    // the square of the folder would show about four times as many there.
    runShape(state, {1, 250000, true});
}

} // namespace

// The benchmarks run in the order they are registered, the smallest tree first.
BENCHMARK(BM_OneFolderOfQuarterMillionFiles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandFoldersOfThousandFiles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFolderOfMillionFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
