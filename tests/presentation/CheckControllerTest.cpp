/*
 * Checks how marks spread through the tree of found files. Marking a node marks what is shown
 * below it and the folders above it; unmarking clears a folder above once nothing below it is
 * marked. Each node has a selected flag and a kept count of marked nodes below, and the fixture
 * compares that count with a fresh walk after each change. Tests that add nodes first rearrange
 * the tree and then run setParents, which renews parents, counts and sums.
 */
#include "CheckController.h"
#include "MarkedTotals.h"
#include "NewDirViewStore.h"
#include "ShownTree.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Every node the current arrangement shows: its kept count is what a walk of the lists counts,
// and a folder with children is marked exactly when a node below it is.
void expectMarksInStep(NewDir* dir)
{
    // A std::function, because the lambda has to call itself for the children.
    std::function<void(NewDir*)> check = [&](NewDir* node) {
        uint32_t walked = NewDirViewStore::childrenSelectedOfDir(node);
        EXPECT_EQ(CheckController::childrenSelectedOfDir(node), walked)
            << QString::fromStdU16String(NewDirStore::fileNameOfDir(node)).toStdString();
        // Files and childless folders are left out, since they have no marked child to follow and
        // hold a mark of their own.
        if (node->fileType == kNewDirFolder && node->childrenArrayCount != 0) {
            EXPECT_EQ(node->selected, walked > 0 ? 1 : 0);
        }
        for (NewDir* child : NewDirStore::children(node))
            check(child);
    };
    check(dir);
}

MarkedTotals totalsOf(const NewDir* root)
{
    // A new object for each call, so nothing counted in an earlier state is carried over.
    MarkedTotals totals;
    totals.countMarkedDir(root);
    return totals;
}

class Marking : public ::testing::Test {
protected:
    // Checks from the root and not just from the node, because a mark also changes the nodes above
    // it.
    void mark(NewDir* node, uint8_t flag)
    {
        CheckController(node, flag).run();
        expectMarksInStep(tree.root.get());
    }
    ShownTree tree;
};

} // namespace

TEST_F(Marking, AFileMarksEveryFolderAboveItAndUnmarkingClearsThemAgain)
{
    // a file deep down
    NewDir* folder = tree.documents;
    for (int depth = 0; depth < 5; ++depth)
        folder = addFolder(folder, u"deeper");
    NewDir* file = addFile(folder, u"deep.bin", 1500000);
    // The order matters: setParents works on the arrangement being shown, so the new nodes have to
    // be arranged first.
    TreePostProcessing::rearrangeTreeFromDir(tree.root.get());
    TreeViewItems::setParents(tree.root.get());

    mark(file, 1);
    // Starts at the file itself and ends after the root, whose parent pointer is null.
    for (NewDir* above = file; above; above = above->pndirPointer)
        EXPECT_EQ(above->selected, 1);
    EXPECT_EQ(tree.readme->selected, 0);
    EXPECT_EQ(tree.report->selected, 0);
    EXPECT_EQ(totalsOf(tree.root.get()).markedData, 1500000u);
    EXPECT_EQ(totalsOf(tree.root.get()).markedFiles, 1u);

    mark(file, 0);
    for (NewDir* above = file; above; above = above->pndirPointer)
        EXPECT_EQ(above->selected, 0);
    EXPECT_EQ(totalsOf(tree.root.get()).markedData, 0u);
    EXPECT_EQ(totalsOf(tree.root.get()).markedFiles, 0u);
}

TEST_F(Marking, UnmarkingOneOfTwoFilesLeavesTheFolderMarked)
{
    mark(tree.report, 1);
    mark(tree.notes, 1);
    mark(tree.report, 0);
    EXPECT_EQ(tree.documents->selected, 1);
    EXPECT_EQ(tree.root->selected, 1);
    // The count went 1, 2, 1, and the folder is cleared only when it reaches 0. The 700 bytes left
    // are those of notes.
    EXPECT_EQ(CheckController::childrenSelectedOfDir(tree.documents), 1u);
    EXPECT_EQ(totalsOf(tree.root.get()).markedData, 700u);
}

TEST_F(Marking, AFolderMarksAndUnmarksEverythingBelowIt)
{
    mark(tree.photos, 1);
    for (NewDir* node : {tree.photos, tree.img1, tree.img2, tree.old, tree.oldFile, tree.root.get()})
        EXPECT_EQ(node->selected, 1);
    // The four are img1, img2, old and the file inside old: the count takes in folders and deeper
    // levels, while markedFiles below leaves folders out and gives 3.
    EXPECT_EQ(CheckController::childrenSelectedOfDir(tree.photos), 4u);
    EXPECT_EQ(totalsOf(tree.root.get()).markedFiles, 3u) << "marked folders add nothing themselves";
    EXPECT_EQ(totalsOf(tree.root.get()).markedData, 10010u);

    mark(tree.photos, 0);
    for (NewDir* node : {tree.photos, tree.img1, tree.img2, tree.old, tree.oldFile, tree.root.get()})
        EXPECT_EQ(node->selected, 0);
}

TEST_F(Marking, TheParentOfAPartlyMarkedFolder)
{
    mark(tree.img1, 1);
    EXPECT_EQ(CheckController::childrenSelectedOfDir(tree.photos), 1u);
    mark(tree.root.get(), 1);
    // img1 was marked before the root was, and must not be counted twice: the count ends exactly
    // at the number of nodes below the root.
    EXPECT_EQ(CheckController::childrenSelectedOfDir(tree.root.get()), tree.root->childrenCount);
    EXPECT_EQ(totalsOf(tree.root.get()).markedFiles, 6u);
    // This takes Photos and the four nodes below it off the root's count of 10. The 5 left keep
    // the root marked.
    mark(tree.photos, 0);
    EXPECT_EQ(tree.root->selected, 1) << "Documents and README are still marked";
    EXPECT_EQ(tree.photos->selected, 0);
    EXPECT_EQ(tree.old->selected, 0);
    mark(tree.root.get(), 0);
    EXPECT_EQ(totalsOf(tree.root.get()).markedFiles, 0u);
}

TEST_F(Marking, AnyOtherFlagChangesNothing)
{
    // Only 0 and 1 mean something to the controller. The helper also confirms that no count moved.
    mark(tree.img1, 2);
    EXPECT_EQ(tree.img1->selected, 0);
    EXPECT_EQ(tree.photos->selected, 0);
}

TEST_F(Marking, InTheDeletedOnlyArrangementMarksOnlyWhatItShows)
{
    // Documents gets a deleted file beside its two kept ones.
    NewDir* gone = addFile(tree.documents, u"gone.txt", 300, 1);
    TreePostProcessing::rearrangeTreeFromDir(tree.root.get());
    // The deleted-only arrangement has lists of its own. The file goes into the list of Documents
    // and Documents into that of the root; without the second step no path would lead from the
    // root to the file.
    NewDirStore::addChildDeletedArray(gone, tree.documents);
    NewDirStore::addChildDeletedArray(tree.documents, tree.root.get());
    // Each change of arrangement is followed by setParents, because the counts belong to the
    // arrangement shown and would otherwise still describe the previous one.
    ShownTree::arrange(tree.root.get(), true);
    TreeViewItems::setParents(tree.root.get());

    mark(tree.documents, 1);
    EXPECT_EQ(gone->selected, 1);
    EXPECT_EQ(tree.report->selected, 0) << "not shown, not marked";
    EXPECT_EQ(CheckController::childrenSelectedOfDir(tree.documents), tree.documents->childrenCount);

    ShownTree::arrange(tree.root.get(), false);
    TreeViewItems::setParents(tree.root.get());
    expectMarksInStep(tree.root.get());
    // Only gone is marked. The marked count stays at 1 while childrenCount grows from 1 to 3 with
    // the two kept files.
    EXPECT_EQ(CheckController::childrenSelectedOfDir(tree.documents), 1u);
    EXPECT_LT(CheckController::childrenSelectedOfDir(tree.documents), tree.documents->childrenCount)
        << "partly marked once all children are shown";
    EXPECT_EQ(tree.documents->selected, 1);
}

TEST(SetParents, RecountsTheShownTreeAndKeepsTheMarkInvariant)
{
    ShownTree tree;
    tree.img1->selected = 1;   // as a session file may hold them
    tree.empty->selected = 1;
    tree.documents->selected = 1; // marked with nothing marked below
    // These two values are wrong on purpose, so the sums below can only come from setParents
    // working them out again.
    tree.documents->fileSize = 99;
    tree.root->fileCount = 0;
    TreeViewItems::setParents(tree.root.get());
    expectMarksInStep(tree.root.get());
    EXPECT_EQ(tree.documents->selected, 0);
    EXPECT_EQ(tree.empty->selected, 1) << "a folder without children keeps its mark";
    // Photos was not marked above; its mark follows from img1.
    EXPECT_EQ(tree.photos->selected, 1);
    EXPECT_EQ(tree.documents->fileSize, 1500700u);
    EXPECT_EQ(tree.root->fileCount, 6u);
    EXPECT_EQ(tree.root->childrenCount, 10u);
    // 1500700 for Documents, 10010 for Photos and 2000 for README. The 10 nodes are 6 files and 4
    // folders, without the root itself.
    EXPECT_EQ(tree.root->fileSize, 1512710u);
    EXPECT_EQ(tree.oldFile->pndirPointer, tree.old);
}

TEST(ViewItems, AreMadeForEveryNodeWithTheirRowsAndTheMarksCounted)
{
    ShownTree tree;
    // The flags are set by hand and setParents is not called, so the counts checked below come
    // from making the view items. The root's 2 are photos and img2.
    tree.img2->selected = 1;
    tree.photos->selected = 1;
    tree.root->selected = 1;
    auto item = TreeViewItems::generateViewHelperFor(tree.root.get(), nullptr);
    EXPECT_EQ(tree.root->viewHelper, item.get());
    ASSERT_EQ(item->childrenArray().size(), 4u);
    EXPECT_EQ(item->childrenArray()[2]->newDir(), tree.readme);
    // A row is the index in the parent's list, from 0: README is third at the top, old is third in
    // Photos, and oldFile is the first in old.
    EXPECT_EQ(tree.readme->viewHelper->row(), 2u);
    EXPECT_EQ(tree.oldFile->viewHelper->row(), 0u);
    EXPECT_EQ(tree.old->viewHelper->row(), 2u);
    EXPECT_EQ(CheckController::childrenSelectedOfDir(tree.root.get()), 2u);
    EXPECT_EQ(CheckController::childrenSelectedOfDir(tree.photos), 1u);

    // a subtree's items joining an item already made
    NewDir* extra = addFile(tree.empty, u"late.txt", 1);
    // The result need not be kept, as the parent's item takes the new one into its children.
    TreeViewItems::generateViewHelperFor(extra, tree.empty);
    EXPECT_EQ(tree.empty->viewHelper->childrenArray().size(), 1u);
    EXPECT_EQ(extra->viewHelper->row(), 0u);
}

TEST(ViewItems, ReleaseADeepTreeWithoutRecursion)
{
    Tree root = makeRoot();
    NewDir* folder = root.get();
    // With 200000 levels, a release that called itself once per level would run out of stack.
    for (int depth = 0; depth < 200000; ++depth)
        folder = addFolder(folder, u"d");
    auto item = TreeViewItems::generateViewHelperFor(root.get(), nullptr);
    EXPECT_EQ(folder->viewHelper->row(), 0u);
    // Released here and not at the end of the scope, so that reaching the next line is the result
    // of the test.
    item.reset();
    SUCCEED();
}
