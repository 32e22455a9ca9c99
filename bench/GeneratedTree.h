#pragma once

// Generated recovered trees for the benchmarks of the tree screen, and a stopwatch.

#include "NewDirStore.h"
#include "TreePostProcessing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace generatedTree {

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F>
double timed(F&& f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return secondsSince(start);
}

struct Shape {
    uint32_t folders;
    uint32_t filesPerFolder;
};

inline NewDir* makeNode(uint16_t type, const std::string& name, NewDir* parent)
{
    auto* dir = new NewDir{};
    dir->fileType = type;
    dir->pndirPointer = parent;
    NewDirStore::setFileName(name, dir);
    if (parent)
        NewDirStore::addChild(dir, parent);
    return dir;
}

// The name of file i of a folder.
inline std::string photoName(uint32_t i)
{
    return "IMG_" + std::to_string(i) + ".JPG";
}

// As a scan leaves it: counts, deleted lists and direct arrays; every third file deleted.
inline NewDir* buildTree(const Shape& shape, const std::function<std::string(uint32_t)>& nameOf = photoName)
{
    NewDir* root = makeNode(kNewDirFolder, "Root", nullptr);
    for (uint32_t f = 0; f < shape.folders; ++f) {
        NewDir* folder = makeNode(kNewDirFolder, "folder" + std::to_string(f), root);
        for (uint32_t i = 0; i < shape.filesPerFolder; ++i) {
            NewDir* file = makeNode(kNewDirFile, nameOf(i), folder);
            file->fileSize = 4096 + i;
            file->deleted = i % 3 == 0;
            file->complete = 1;
            file->modDate = 3319279509u + i;
        }
    }
    TreePostProcessing::rearrangeTreeFromDir(root);
    TreePostProcessing::rearrangeDeletedTree(root);
    NewDirStore::fillChildrenDirectArrays(root);
    return root;
}

// A walk over every node of the current lists, for the ratios.
inline double plainWalk(const NewDir* root)
{
    uint64_t bytes = 0;
    double seconds = timed([&] {
        std::vector<const NewDir*> pending{root};
        while (!pending.empty()) {
            const NewDir* node = pending.back();
            pending.pop_back();
            bytes += node->fileSize;
            for (const NewDir* child : NewDirStore::children(node))
                pending.push_back(child);
        }
    });
    benchmark::DoNotOptimize(bytes);
    return seconds;
}

} // namespace generatedTree
