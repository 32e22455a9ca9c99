#include "ExtentFragmentJoin.h"

#include "NewDirStore.h"
#include "Volume.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kBlockBytes = 4096;

struct Run {
    uint32_t start;
    uint32_t count;
    bool operator==(const Run&) const = default;
};
using Runs = std::vector<Run>;
struct Fragment {
    uint32_t startBlock;
    Runs runs;
};

// A volume of 10,000 blocks of 4096 bytes (8 sectors of 512), read from nowhere.
struct JoinVolume {
    JoinVolume()
    {
        v.u32BytesInSector = 512;
        v.blockSize = 8;
        v.vib.totalBlocks = 10'000;
    }
    NewDir* file(uint64_t blocksOfSize, const Runs& extents, const std::vector<Fragment>& fragments)
    {
        auto* f = new NewDir{};
        f->fileType = kNewDirFile;
        f->fileSize = blocksOfSize * kBlockBytes - 100;
        for (const Run& r : extents)
            NewDirStore::addDataExtStartBlock(r.start, r.count, f);
        for (const Fragment& fr : fragments) {
            auto* c = new ExtCompP{};
            c->startBlock = fr.startBlock;
            for (const Run& r : fr.runs)
                NewDirStore::addDataExtCompEXTP(new ExtP{r.start, r.count}, c);
            NewDirStore::addDataExtComp(c, f);
        }
        return f;
    }
    Volume v;
};

Runs runsOf(const NewDir* f)
{
    Runs out;
    for (const ExtP* e = f->dataExtList; e; e = e->next)
        out.push_back({e->startBlock, e->blockCount});
    return out;
}

struct JoinCase {
    const char* name;
    uint64_t sizeInBlocks;
    Runs extents;
    std::vector<Fragment> fragments;
    Runs joined;
    uint8_t complete;
};

class FragmentJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(FragmentJoin, AppendsWhatContinuesTheFile)
{
    const JoinCase& c = GetParam();
    JoinVolume jv;
    NewDirStore::OwnedTree f(jv.file(c.sizeInBlocks, c.extents, c.fragments));
    jv.v.rearrangeExtsFound(f.get());
    EXPECT_EQ(runsOf(f.get()), c.joined);
    EXPECT_EQ(f->complete, c.complete);
}

INSTANTIATE_TEST_SUITE_P(Cases, FragmentJoin,
    ::testing::Values(JoinCase{"Covered", 80, {{1000, 80}}, {{80, {{3000, 10}}}}, {{1000, 80}}, 1},
        JoinCase{"OneFragmentInTheFirstPass", 120, {{1000, 80}}, {{80, {{2000, 40}}}}, {{1000, 80}, {2000, 40}}, 0},
        // Fragments from 120 and 100 in that order: 100 joins in the first pass, 120 in the second.
        JoinCase{"TwoPasses", 140, {{1000, 100}}, {{120, {{3000, 20}}}, {100, {{2000, 20}}}},
            {{1000, 100}, {2000, 20}, {3000, 20}}, 0},
        // Of two fragments from one block, the one the pass meets first joins.
        JoinCase{"FirstInListOrderWins", 120, {{1000, 80}}, {{80, {{2000, 40}}}, {80, {{5000, 40}}}},
            {{1000, 80}, {2000, 40}}, 0},
        JoinCase{"NothingContinuesTheFile", 120, {{1000, 80}}, {{90, {{2000, 30}}}}, {{1000, 80}}, 0},
        // Extents past the volume's end or over the file's own blocks are not joined.
        JoinCase{"FragmentPastTheVolume", 120, {{1000, 80}}, {{80, {{9990, 40}}}}, {{1000, 80}}, 0},
        JoinCase{"FragmentOverTheFile", 120, {{1000, 80}}, {{80, {{1050, 40}}}}, {{1000, 80}}, 0},
        JoinCase{"FragmentOverItself", 120, {{1000, 80}}, {{80, {{2000, 20}, {2010, 20}}}}, {{1000, 80}}, 0},
        // A refused fragment leaves the way to a sound one of the same start.
        JoinCase{"SoundFragmentAfterARefusedOne", 120, {{1000, 80}}, {{80, {{1050, 40}}}, {80, {{2000, 40}}}},
            {{1000, 80}, {2000, 40}}, 0},
        // The catalog's and overflow records' extents cover the size but overlap: not complete.
        JoinCase{"CoveredButOverlapping", 80, {{1000, 50}, {1040, 30}}, {}, {{1000, 50}, {1040, 30}}, 0},
        JoinCase{"CoveredButPastTheVolume", 80, {{9950, 80}}, {}, {{9950, 80}}, 0},
        // Empty descriptors the overflow records carried take no blocks.
        JoinCase{"EmptyDescriptorsTakeNothing", 90, {{1000, 80}, {0, 0}, {0, 0}}, {{80, {{2000, 10}, {0, 0}}}},
            {{1000, 80}, {0, 0}, {0, 0}, {2000, 10}, {0, 0}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FragmentJoin, WalksEveryFileBelowAFolderAndNothingOnAStop)
{
    JoinVolume jv;
    NewDirStore::OwnedTree root(new NewDir{});
    root->fileType = kNewDirFolder;
    auto* empty = new NewDir{};
    empty->fileType = kNewDirFolder;
    NewDirStore::addChild(empty, root.get());
    NewDir* deep = root.get();
    for (int i = 0; i < 10'000; ++i) {
        auto* sub = new NewDir{};
        sub->fileType = kNewDirFolder;
        NewDirStore::addChild(sub, deep);
        deep = sub;
    }
    NewDir* covered = jv.file(10, {{1000, 10}}, {});
    NewDir* joined = jv.file(20, {{1000, 10}}, {{10, {{2000, 10}}}});
    NewDirStore::addChild(covered, deep);
    NewDirStore::addChild(joined, root.get());

    jv.v.setStopTreeThread(true);
    jv.v.rearrangeExtsFound(root.get());
    EXPECT_EQ(covered->complete, 0);
    EXPECT_EQ(joined->dataExtCount, 1u);
    jv.v.setStopTreeThread(false);
    // Ten thousand folders deep: no recursion to run out of stack.
    jv.v.rearrangeExtsFound(root.get());
    EXPECT_EQ(covered->complete, 1);
    EXPECT_EQ(runsOf(joined), (Runs{{1000, 10}, {2000, 10}}));
}

} // namespace
