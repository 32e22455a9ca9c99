#include "NewDirStore.h"
#include "SiblingNames.h"
#include "TestTrees.h"
#include "TreePostProcessing.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Names that meet the rule's corners: repeats with and without a ".", names already ending in
// underscores or bearing the next repeat's name, dots only, and the empty name.
const std::u16string kPool[] = {
    u"", u"a", u"a_", u"a__", u"a.jpg", u"a_.jpg", u"a__.jpg", u"A.JPG", u"_", u"__", u".", u"._", u"..",
    u"_.", u".hidden", u"a.b.c", u"a.b_.c", u"trailing.", u"trailing_.", u"x.tar.gz", u"x.tar_.gz", u"LostFolder12",
};

// The same folder twice: one answered by the scan over its children, one by the index.
struct Twin {
    Tree scanned = makeRoot();
    Tree indexed = makeRoot();

    void addRaw(const std::u16string& name, uint16_t repeatCount)
    {
        addFile(scanned.get(), name, 1)->repeatCount = repeatCount;
        addFile(indexed.get(), name, 1)->repeatCount = repeatCount;
    }
    std::vector<uint16_t> repeatCounts(const NewDir* folder) const
    {
        std::vector<uint16_t> out;
        for (const NewDir* child : NewDirStore::children(folder))
            out.push_back(child->repeatCount);
        return out;
    }
};

TEST(SiblingNames, AnswersAndRepeatCountsAsTheScanOverTheSameFolder)
{
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&] { return kPool[random() % std::size(kPool)]; };
        Twin twin;
        // Children already there, duplicates and odd repeat counts included, before the index reads them.
        for (uint32_t i = random() % 12; i > 0; --i)
            twin.addRaw(pick(), uint16_t(random() % 4));
        SiblingNames index(twin.indexed.get());

        for (int step = 0; step < 150; ++step) {
            const std::u16string name = pick();
            if (random() % 8 == 0) {
                // A child placed as it is, not under a suggested name: the index is told of it too.
                twin.addRaw(name, 0);
                index.added(twin.indexed->childrenListTail->dir);
                continue;
            }
            std::u16string byScan = TreePostProcessing::suggestedRepeatFileName(name, twin.scanned.get());
            std::u16string byIndex = index.suggestedName(name);
            ASSERT_EQ(byIndex, byScan) << "seed " << seed << " step " << step;
            addFile(twin.scanned.get(), byScan, 1);
            index.added(addFile(twin.indexed.get(), byIndex, 1));
            ASSERT_EQ(twin.repeatCounts(twin.indexed.get()), twin.repeatCounts(twin.scanned.get()))
                << "seed " << seed << " step " << step;
        }
    }
}

TEST(SiblingNames, RepeatsSkipNamesAlreadyTakenAndCountOnTheFirstBearer)
{
    Tree folder = makeRoot();
    NewDir* first = addFile(folder.get(), u"x.jpg", 1);
    addFile(folder.get(), u"x_.jpg", 1);
    NewDir* second = addFile(folder.get(), u"x.jpg", 1);
    addFile(folder.get(), u"x__.jpg", 1);
    SiblingNames index(folder.get());

    EXPECT_EQ(index.suggestedName(u"x.jpg"), u"x___.jpg");
    EXPECT_EQ(first->repeatCount, 3);
    EXPECT_EQ(second->repeatCount, 0);
    // A child it is told of counts as any other.
    EXPECT_EQ(index.suggestedName(u"y"), u"y");
    index.added(addFile(folder.get(), u"y", 1));
    EXPECT_EQ(index.suggestedName(u"y"), u"y_");
    EXPECT_EQ(index.suggestedName(u""), u"");
}

} // namespace
