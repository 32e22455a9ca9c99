// Insert and look up ten million random 64-bit keys in BTreeTableClassUInt32 and in
// std::set in the same run; prints both times, the heap each holds when full, and the ratio.
//   BTreeBench [--keys=N] [google benchmark flags, e.g. --benchmark_repetitions=3]

#include "BTreeTableClassUInt32.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// main sets this from --keys before the first call of keys(); the vectors are built once, so a
// later change would not resize them.
size_t keyCount = 10'000'000;

// Filled on the first call from a fixed seed and kept, so both containers and each repetition
// insert the same keys in the same order.
const std::vector<uint64_t>& keys()
{
    static const std::vector<uint64_t> k = [] {
        std::mt19937_64 random(20240601);
        std::vector<uint64_t> v(keyCount);
        for (auto& key : v)
            key = random();
        return v;
    }();
    return k;
}

// Lookups in an order other than the inserts', so that neither walks memory in step.
const std::vector<uint64_t>& probes()
{
    // A shuffled copy holds each inserted key as often as keys() does, so every lookup is expected
    // to hit.
    static const std::vector<uint64_t> p = [] {
        std::vector<uint64_t> v = keys();
        std::shuffle(v.begin(), v.end(), std::mt19937_64(7));
        return v;
    }();
    return p;
}

// Adds the blocks malloc maps on their own (hblkhd) to those in its arenas (uordblks), because
// large allocations do not show in the arena figure.
size_t heapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times are in seconds and heapMB in units of 1,000,000 bytes. median() fills the fields by
// position, so their order matters.
struct Phases {
    double insert = 0;
    double lookup = 0;
    double heapMB = 0;
};
// Holds one entry per run under the name passed to runInsertAndLookup; main looks the runs up by
// the same strings.
std::map<std::string, std::vector<Phases>> results;

// Container adapters: the same two operations on both.
struct BTreeSide {
    BTreeTableClassUInt32 table;
    void insert(uint64_t key) { table.insert(ItemTypeUInt32(key)); }
    bool find(uint64_t key) { return table.retrieveKeyField(key) != nullptr; }
};
struct SetSide {
    std::set<uint64_t> set;
    void insert(uint64_t key) { set.insert(key); }
    bool find(uint64_t key) { return set.find(key) != set.end(); }
};

// Side needs a default constructor, insert and find. As a template parameter it lets both
// containers run through the same loops without virtual calls.
template <class Side>
void runInsertAndLookup(benchmark::State& state, const char* name)
{
    const auto& k = keys();
    const auto& p = probes();
    for (auto _ : state) {
        Phases phases;
        // Taken once both key vectors exist, so the later difference leaves them out and counts
        // what the container holds.
        const size_t heapBefore = heapInUse();
        {
            auto side = std::make_unique<Side>();
            auto start = std::chrono::steady_clock::now();
            for (uint64_t key : k)
                side->insert(key);
            phases.insert = secondsSince(start);
            phases.heapMB = (heapInUse() - heapBefore) / 1e6;

            // Counts successful probes, not distinct keys: a value drawn twice is stored once in
            // std::set but found twice, so the total still equals k.size().
            size_t found = 0;
            start = std::chrono::steady_clock::now();
            for (uint64_t key : p)
                found += side->find(key);
            phases.lookup = secondsSince(start);
            if (found != k.size())
                state.SkipWithError("a stored key was not found");
            benchmark::DoNotOptimize(found);
        }
        // Hand the freed pages back, so the next run starts as cold as this one did.
        malloc_trim(0);
        // With UseManualTime this sum is the time reported, so destroying the container and
        // trimming the heap stay out of it.
        state.SetIterationTime(phases.insert + phases.lookup);
        state.counters["insert_s"] = phases.insert;
        state.counters["lookup_s"] = phases.lookup;
        state.counters["heap_MB"] = phases.heapMB;
        results[name].push_back(phases);
    }
}

void BM_BTreeTableClassUInt32(benchmark::State& state)
{
    runInsertAndLookup<BTreeSide>(state, "BTreeTableClassUInt32");
}
void BM_StdSet(benchmark::State& state)
{
    runInsertAndLookup<SetSide>(state, "std::set");
}
BENCHMARK(BM_BTreeTableClassUInt32)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSet)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Takes each field's median separately, so the result can mix runs. For an even count it is the
// upper middle value: 1, 2, 3, 4 gives v[2], which is 3. The list must not be empty.
Phases median(std::vector<Phases> runs)
{
    auto mid = [&](auto field) {
        std::vector<double> v;
        for (const auto& r : runs)
            v.push_back(r.*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {mid(&Phases::insert), mid(&Phases::lookup), mid(&Phases::heapMB)};
}

} // namespace

int main(int argc, char** argv)
{
    // Takes --keys out and leaves the other arguments, program name included, for the benchmark
    // library. The 7 is the length of the prefix, so --keys=1000 parses "1000"; std::stoull throws
    // if no number follows.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--keys=", 7) == 0)
            keyCount = std::stoull(argv[i] + 7);
        else
            args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    keys();
    probes();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // A benchmark filter that leaves one container out leaves one entry here, and the comparison
    // is not printed.
    if (results.size() == 2) {
        const Phases tree = median(results["BTreeTableClassUInt32"]);
        const Phases set = median(results["std::set"]);
        std::printf("\n%zu random 64-bit keys (medians of %zu runs)\n", keyCount, results["std::set"].size());
        std::printf("%-24s insert %7.2f s  lookup %7.2f s  total %7.2f s  heap %8.1f MB\n", "BTreeTableClassUInt32",
            tree.insert, tree.lookup, tree.insert + tree.lookup, tree.heapMB);
        std::printf("%-24s insert %7.2f s  lookup %7.2f s  total %7.2f s  heap %8.1f MB\n", "std::set", set.insert,
            set.lookup, set.insert + set.lookup, set.heapMB);
        // Below 1 the tree was faster: 2 s against 8 s prints 0.25.
        std::printf("time ratio index / std::set: insert %.2f, lookup %.2f, total %.2f\n", tree.insert / set.insert,
            tree.lookup / set.lookup, (tree.insert + tree.lookup) / (set.insert + set.lookup));
        // The peak belongs to the whole process, so it cannot be split between the two containers.
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        std::printf("peak resident set of the run (keys included): %.1f MB\n", usage.ru_maxrss / 1e3);
    }
    return 0;
}
