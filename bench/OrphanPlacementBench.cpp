// Placing orphan files into one "Lost Files": the whole orphan pass at growing sizes, and the
// unique-name step alone, by the scan over the children and by the sibling-name index.
#include "BTreeTableClass.h"
#include "BTreeTableClassOrph.h"
#include "NewDirStore.h"
#include "SiblingNames.h"
#include "TreePostProcessing.h"
#include "Utf16.h"
#include "Volume.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using S = NewDirStore;
// Each name comes back this often: repeats grow one underscore each, so a fixed number of
// them keeps the names, and the work the rule itself asks for, linear in the entries.
constexpr uint32_t kRepeats = 10;

NewDir* makeNode(uint16_t type, uint32_t id, const std::string& name)
{
    auto* dir = new NewDir{};
    dir->fileType = type;
    dir->fileID = id;
    S::setFileName(name, dir);
    return dir;
}

std::string nameOf(uint32_t i, uint32_t entries)
{
    return "IMG_" + std::to_string(i % (entries / kRepeats)) + ".jpg";
}

template <class Step>
double secondsOf(Step&& step)
{
    auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OrphanPassIntoLostFiles(benchmark::State& state)
{
    const auto entries = uint32_t(state.range(0));
    for (auto _ : state) {
        NewDir* root = makeNode(kNewDirFolder, 2, "Root");
        {
            Volume volume;
            volume.btree = std::make_shared<BTreeTableClass>();
            volume.btreeOrph = std::make_shared<BTreeTableClassOrph>();
            volume.dirRoot = root;
            root->btree = volume.btree.get();
            volume.btree->insert(ItemType(2, root));
            for (uint32_t i = 0; i < entries; ++i) {
                NewDir* n = makeNode(kNewDirFile, 100 + i, nameOf(i, entries));
                n->parentID = 1u << 30;
                n->fileSize = 1;
                volume.btreeOrph->insert(ItemTypeOrph(100 + i, n));
            }
            volume.orphEntriesTotal = entries;
            double seconds = secondsOf([&] { volume.processOrphanEntriesWithIncrement(true, false); });
            state.SetIterationTime(seconds);
            state.counters["ns/entry"] = seconds * 1e9 / entries;
            if (volume.dirLostFiles->childrenArrayCount != entries)
                state.SkipWithError("not every orphan was placed");
        }
        S::freeNDir(root);
    }
}

// The unique-name step alone: byIndex false asks the scan over the children for each entry.
void placeNames(benchmark::State& state, bool byIndex)
{
    const auto entries = uint32_t(state.range(0));
    for (auto _ : state) {
        NewDir* folder = makeNode(kNewDirFolder, 7, "Lost Files");
        state.SetIterationTime(secondsOf([&] {
            SiblingNames names(folder);
            for (uint32_t i = 0; i < entries; ++i) {
                std::u16string wanted = Utf16::fromUtf8(nameOf(i, entries));
                std::u16string unique = byIndex ? names.suggestedName(wanted)
                                                : TreePostProcessing::suggestedRepeatFileName(wanted, folder);
                NewDir* child = makeNode(kNewDirFile, 100 + i, "");
                S::setFileName(std::u16string_view(unique), child);
                S::addChild(child, folder);
                if (byIndex)
                    names.added(child);
            }
        }));
        S::freeNDir(folder);
    }
}

void BM_NamesByScan(benchmark::State& state)
{
    placeNames(state, false);
}

void BM_NamesByIndex(benchmark::State& state)
{
    placeNames(state, true);
}

} // namespace

BENCHMARK(BM_OrphanPassIntoLostFiles)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NamesByScan)->Arg(5000)->Arg(10000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NamesByIndex)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(200000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
