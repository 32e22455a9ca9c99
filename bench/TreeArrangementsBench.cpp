// The tree screen's rearrangements and its find over a tree of a million files in a thousand
// folders (ten extensions, every third file deleted), as the workers run them behind their
// sheets: each arrangement with its recomputed parents, totals and marks, the return to the
// data tree's own state, the find's walk, and the freeing. Beside them: a plain walk over the
// same nodes, as the ratio's base.
#include "CheckController.h"
#include "GeneratedTree.h"
#include "NewDirViewHelper.h"
#include "TreeArrangements.h"
#include "TreeFind.h"
#include "TreeViewItems.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

using namespace generatedTree;
using Sender = TreeArrangements::Sender;

// JPG and mov appear in both cases, so the ten spellings stand for eight types when case is
// ignored.
const char* const kExtensions[] = {"JPG", "jpg", "mov", "MOV", "txt", "pdf", "cr2", "avi", "png", "doc"};

// The remainder must stay within the length of the extension list, so the 10 changes with it.
// Number 12 gives IMG_12.mov, from index 2.
std::string mixedName(uint32_t i)
{
    return "IMG_" + std::to_string(i) + "." + kExtensions[i % 10];
}

void BM_ArrangementsOfAMillionFiles(benchmark::State& state)
{
    for (auto _ : state) {
        NewDir* root = buildTree({1000, 1000}, mixedName);
        auto views = std::make_unique<TreeArrangements>();
        double itemsSeconds = timed([&] { views->setDirRootHelper(TreeViewItems::generateViewHelperFor(root, nullptr)); });
        // Marks one file, the fourth of the eighth folder, so that the arrangements have a mark to
        // carry up to the parents. The indexes need a tree of at least eight folders with four
        // files each.
        CheckController(root->childrenDirectArray[7]->childrenDirectArray[3], 1).run();
        // Taken once, before any rearrangement, and used as the divisor for all the later ratios.
        const double walk = plainWalk(root);

        // The text in what is both the printed label and the counter's key, so it has to differ
        // between steps or one result would replace another.
        struct Step {
            const char* what;
            Sender sender;
            std::string_view title;
            std::string_view other;
        };
        // The order matters, as each step starts from the state the one before it left. The third
        // step builds the file types tree and the sixth shows it again, so their times compare
        // building with keeping. The first and fourth send the same button and title, and only the
        // other title tells which tree is on screen.
        const Step steps[] = {
            {"data, deleted only", Sender::ShowDeleted, TreeArrangements::kShowDeleted, TreeArrangements::kFileTypesView},
            {"data, all again", Sender::ShowDeleted, TreeArrangements::kShowAll, TreeArrangements::kFileTypesView},
            {"file types, built", Sender::FileTypesToggle, TreeArrangements::kFileTypesView, TreeArrangements::kShowDeleted},
            {"file types, deleted only", Sender::ShowDeleted, TreeArrangements::kShowDeleted, TreeArrangements::kDataView},
            {"data, deleted only (from file types)", Sender::FileTypesToggle, TreeArrangements::kDataView,
                TreeArrangements::kShowAll},
            {"file types, deleted only (kept)", Sender::FileTypesToggle, TreeArrangements::kFileTypesView,
                TreeArrangements::kShowAll},
        };
        std::printf("1000 folders x 1000 files: items made in %.0f ms; plain walk %.1f ms\n", itemsSeconds * 1e3,
            walk * 1e3);
        for (const Step& step : steps) {
            NewDir* shown = nullptr;
            // The tree shown is handed out through the captured pointer, so its file count can be
            // printed after the clock has stopped. It is not freed here, since later steps use it
            // again.
            double seconds = timed([&] { shown = views->prepareTree(step.sender, step.title, step.other, root); });
            std::printf("  %-40s %7.1f ms (%5.1f x walk), %u files shown\n", step.what, seconds * 1e3,
                seconds / walk, shown->fileCount);
            state.counters[step.what] = seconds * 1e3;
        }
        // The fifth step left the data tree showing deleted files only. Returning it to its full
        // state comes before the searches, so that they walk all the files.
        double returnSeconds = timed([&] { TreeArrangements::returnTree(root); });
        std::printf("  %-40s %7.1f ms (%5.1f x walk)\n", "returnTree (data deleted only, to all)", returnSeconds * 1e3,
            returnSeconds / walk);
        state.counters["returnTree_ms"] = returnSeconds * 1e3;

        for (const char* text : {"IMG_99", "jpg", "nothing"}) {
            // A new list for each text, so the number of matches belongs to that search alone.
            std::vector<NewDir*> found;
            double seconds = timed([&] {
                TreeFind::findString(QString::fromUtf8(text), root, [] { return false; }, found);
            });
            std::string label = std::string("find \"") + text + "\" over the data tree";
            std::printf("  %-40s %7.1f ms (%5.1f x walk), %zu matches\n", label.c_str(), seconds * 1e3,
                seconds / walk, found.size());
            state.counters[std::string("find ") + text] = seconds * 1e3;
        }
        // This also ends the life of root, so every step that reads the tree has to come before
        // it.
        double freeSeconds = timed([&] { views->freeTrees(root); });
        std::printf("  %-40s %7.1f ms\n", "freeing both trees and the items", freeSeconds * 1e3);
    }
}

} // namespace

// One iteration is enough because each step is timed on its own. The time the library reports also
// covers building the tree.
BENCHMARK(BM_ArrangementsOfAMillionFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The library takes its own options out of the argument list, and the application object
    // exists before it and outlives the benchmarks.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
