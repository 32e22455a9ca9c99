/*
 * Builds small folder trees by hand and checks how nodes store their strings, extents and
 * children, and how they are freed. A folder keeps two linked lists, its children and its deleted
 * children, and one node may stand in both. Direct arrays, when built, mirror these lists for
 * lookup by index, so adding, removing or swapping children must change list, count, tail and
 * array together. The S calls work on the lists and build the arrays, while the V calls read and
 * extend the arrays for viewing. Trees are held by an owning Tree, whose reset frees the nodes
 * below it.
 */
#include "BTreeTableClass.h"
#include "NewDirStore.h"
#include "NewDirViewStore.h"
#include "TestTrees.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using S = NewDirStore;
using V = NewDirViewStore;

// The same input goes through three setters because their limits differ: 256 units are kept whole
// as a name or path but cut to 255 as an extension, and 70000 units are cut to 65535 and 255.
TEST(NewDirStoreStrings, SettersKeepUnitsBeforeTheFirstZeroWithinTheirField)
{
    struct Case {
        const char* what;
        std::u16string in;
        size_t nameUnits;      // kept as name or path
        size_t extensionUnits; // kept as extension
    };
    // The explicit length 4 keeps the zero and the "c" in the input. Built from the bare literal,
    // the string would already end at "ab" and the setters would have nothing to cut.
    const std::vector<Case> cases = {
        {"embedded zero", std::u16string(u"ab\0c", 4), 2, 2},
        {"empty", u"", 0, 0},
        {"255 units", std::u16string(255, u'x'), 255, 255},
        {"256 units", std::u16string(256, u'x'), 256, 255},
        {"70000 units", std::u16string(70000, u'y'), 65535, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The node starts with a name, so the empty case also shows that an old name is replaced
        // and not left behind.
        Tree node(makeNode(kNewDirFile, u"old name"));
        S::setFileName(std::u16string_view(c.in), node.get());
        S::setPathName(std::u16string_view(c.in), node.get());
        S::setExtension(std::u16string_view(c.in), node.get());
        EXPECT_EQ(node->fileNameLength, c.nameUnits);
        EXPECT_EQ(node->pathNameLength, c.nameUnits);
        EXPECT_EQ(node->extensionLength, c.extensionUnits);
        EXPECT_EQ(S::fileNameOfDir(node.get()), c.in.substr(0, c.nameUnits));
        EXPECT_EQ(S::pathNameOfDir(node.get()), c.in.substr(0, c.nameUnits));
        EXPECT_EQ(S::extensionOfDir(node.get()), c.in.substr(0, c.extensionUnits));
        // The character pointer is null exactly when no units were kept; an empty name has no
        // buffer of its own.
        EXPECT_EQ(node->fileNameChars == nullptr, c.nameUnits == 0);
    }
}

TEST(NewDirStoreStrings, Utf8SettersStoreUtf16)
{
    Tree node(makeNode(kNewDirFile, u""));
    // The two bytes C3 A9 are one character in UTF-8, so these 9 bytes must become 8 UTF-16 units;
    // copying byte by byte would give 9.
    S::setFileName("caf\xC3\xA9.jpg", node.get());
    EXPECT_EQ(S::fileNameOfDir(node.get()), u"caf\u00e9.jpg");
    S::setFileName("", node.get());
    EXPECT_EQ(node->fileNameLength, 0);
    EXPECT_TRUE(S::fileNameOfDir(node.get()).empty());
}

// Gives a test a fresh root folder. The pointers that add returns are borrowed, since the nodes
// belong to the tree under root.
class ChildListTest : public ::testing::Test {
protected:
    Tree root = makeRoot();
    std::vector<NewDir*> add(std::initializer_list<const char16_t*> names)
    {
        std::vector<NewDir*> out;
        for (const char16_t* n : names)
            out.push_back(addFile(root.get(), n, 1));
        return out;
    }
    std::vector<std::u16string> names() const { return namesOf(S::children(root.get())); }
};

// With a count of 0 even index 0 is out of range. The largest 32-bit index is tried as well, since
// it would pass a check that took it for -1. The view lookup is asked before any direct array has
// been built.
TEST_F(ChildListTest, EmptyFolderHasNoChildAtAnyIndex)
{
    for (uint32_t i : {0u, 1u, 0xFFFFFFFFu}) {
        EXPECT_EQ(S::childAtIndex_(i, root.get()), nullptr);
        EXPECT_EQ(S::childAtIndexDeleted_(i, root.get()), nullptr);
        EXPECT_EQ(V::childAtIndex_(i, root.get()), nullptr);
    }
}

TEST_F(ChildListTest, AppendsKeepOrderAndCount)
{
    auto kids = add({u"a", u"b", u"c"});
    EXPECT_EQ(root->childrenArrayCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(S::childAtIndex_(i, root.get()), kids[i]);
    EXPECT_EQ(S::childAtIndex_(3, root.get()), nullptr);
    // The tail is checked on its own because walking the list from its head would not show a stale
    // one; the next append would.
    EXPECT_EQ(root->childrenListTail->dir, kids[2]);
}

// Removals are applied in turn, each index counting in the list as it then stands. The append of
// "z" afterwards shows whether the tail was moved back: had it stayed on a removed last child, "z"
// would not be reached from the head.
TEST_F(ChildListTest, RemovingKeepsHeadTailAndCountRight)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> removals;
        std::vector<std::u16string> left; // after the removals and one more append of "z"
    };
    // Index 3 in a list of three is one past the end and must change nothing, so "z" becomes the
    // fourth child. Removing 2, 1, 0 empties the list, after which "z" has to become both head and
    // tail.
    const std::vector<Case> cases = {
        {"only child, then add", {0}, {u"z"}},
        {"last of three, then add", {2}, {u"a", u"b", u"z"}},
        {"middle", {1}, {u"a", u"c", u"z"}},
        {"head", {0}, {u"b", u"c", u"z"}},
        {"index equal to count", {3}, {u"a", u"b", u"c", u"z"}},
        {"all from the end", {2, 1, 0}, {u"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning a new root frees the tree of the case before, so no children carry over.
        root = makeRoot();
        if (std::string(c.what) == "only child, then add")
            add({u"a"});
        else
            add({u"a", u"b", u"c"});
        for (uint32_t i : c.removals)
            S::removeChildAtIndex(i, root.get());
        addFile(root.get(), u"z", 1);
        EXPECT_EQ(names(), c.left);
        EXPECT_EQ(root->childrenArrayCount, c.left.size());
        EXPECT_EQ(root->childrenListTail->dir, S::childAtIndex_(root->childrenArrayCount - 1, root.get()));
    }
}

// Starts with a, b, c in the main list and b, c in the deleted one, with the direct arrays built.
// Removing b by its main index has to take it out of both lists and close the gap in both arrays,
// so c moves to main index 1 and deleted index 0.
TEST_F(ChildListTest, RemovedChildLeavesTheDeletedViewAndTheDirectArrays)
{
    auto kids = add({u"a", u"b", u"c"});
    S::addChildDeletedArray(kids[1], root.get());
    S::addChildDeletedArray(kids[2], root.get());
    S::fillChildrenDirectArrays(root.get());

    S::removeChildAtIndex(1, root.get()); // b, also in the deleted view

    EXPECT_EQ(names(), (std::vector<std::u16string>{u"a", u"c"}));
    EXPECT_EQ(namesOf(S::deletedChildren(root.get())), std::vector<std::u16string>{u"c"});
    EXPECT_EQ(V::childAtIndex_(1, root.get()), kids[2]);
    EXPECT_EQ(V::childAtIndexDeleted_(0, root.get()), kids[2]);
    EXPECT_EQ(V::childAtIndexDeleted_(1, root.get()), nullptr);
    addFile(root.get(), u"d", 1);
    // Appending to the deleted list after a removal shows that its tail is still right: a has to
    // follow c.
    S::addChildDeletedArray(kids[0], root.get());
    EXPECT_EQ(namesOf(S::deletedChildren(root.get())), (std::vector<std::u16string>{u"c", u"a"}));
}

// Before the swap the main list is a, b, c and the deleted list is c. Heads, tails, counts and
// direct arrays have to change places together, or a lookup by index would disagree with a walk of
// the list.
TEST_F(ChildListTest, SwapExchangesBothViewsWholly)
{
    auto kids = add({u"a", u"b", u"c"});
    S::addChildDeletedArray(kids[2], root.get());
    S::fillChildrenDirectArrays(root.get());

    S::swapChildrenArrayOfDir(root.get());
    EXPECT_EQ(names(), std::vector<std::u16string>{u"c"});
    EXPECT_EQ(root->deletedChildrenArrayCount, 3u);
    EXPECT_EQ(V::childAtIndex_(0, root.get()), kids[2]);
    EXPECT_EQ(V::childAtIndexDeleted_(2, root.get()), kids[2]);
    // an append after a swap lands at the end of the list now in that place
    S::addChildDeletedArray(makeNode(kNewDirFile, u"d"), root.get());
    EXPECT_EQ(namesOf(S::deletedChildren(root.get())), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
    EXPECT_EQ(S::fileNameOfDir(V::childAtIndexDeleted_(3, root.get())), u"d");
    // The second swap brings the longer list back as the main one, now with d at its end, and
    // leaves c alone in the deleted view.
    S::swapChildrenArrayOfDir(root.get());
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
    EXPECT_EQ(namesOf(S::deletedChildren(root.get())), std::vector<std::u16string>{u"c"});
}

// One index serves two folders through different fields, btree and btreeAdvScan. Adding under the
// plain folder leaves 100 out of the index, and the advanced-scan form enters the folder 103 but
// not the file 102, though both become children.
TEST(NewDirStoreIndexing, ChildrenAreIndexedOnlyWhereTheFolderHasAnIndex)
{
    // Declared before root so that it is destroyed after it; the folders hold bare pointers to
    // this index.
    BTreeTableClass index;
    Tree root = makeRoot();
    NewDir* plain = addFolder(root.get(), u"plain");
    NewDir* indexed = addFolder(root.get(), u"indexed");
    indexed->btree = &index;
    NewDir* advanced = addFolder(root.get(), u"advanced");
    advanced->btreeAdvScan = &index;

    S::addChildUpdateBTree(makeNode(kNewDirFile, u"a", 100), plain);
    S::addChildUpdateBTree(makeNode(kNewDirFile, u"b", 101), indexed);
    S::addChildAdvScan(makeNode(kNewDirFile, u"c", 102), advanced);
    S::addChildAdvScan(makeNode(kNewDirFolder, u"d", 103), advanced);

    EXPECT_EQ(plain->childrenArrayCount, 1u);
    EXPECT_EQ(advanced->childrenArrayCount, 2u);
    EXPECT_EQ(index.retrieveKeyField(100), nullptr);
    // Asserted, not just expected, because the next line reads through the pointer.
    ASSERT_NE(index.retrieveKeyField(101), nullptr);
    EXPECT_EQ(index.retrieveKeyField(101)->dir(), S::childAtIndex_(0, indexed));
    EXPECT_EQ(index.retrieveKeyField(102), nullptr);
    ASSERT_NE(index.retrieveKeyField(103), nullptr);
    EXPECT_EQ(index.retrieveKeyField(103)->dir(), S::childAtIndex_(1, advanced));
}

// Covers two kinds of list: the file's own extents, and its fragments, each with an extent list of
// its own. Both must append at the end, since the order of the extents is the order of the file's
// data.
TEST(NewDirStoreExtents, ListsGrowAtTheirEnds)
{
    Tree file(makeNode(kNewDirFile, u"f"));
    S::addDataExtStartBlock(10, 2, file.get());
    S::addDataExtStartBlock(20, 3, file.get());
    ASSERT_EQ(file->dataExtCount, 2u);
    EXPECT_EQ(file->dataExtList->startBlock, 10u);
    EXPECT_EQ(file->dataExtList->next->startBlock, 20u);
    EXPECT_EQ(file->dataExtList->next->blockCount, 3u);

    auto* first = new ExtCompP{100, 0, nullptr, nullptr};
    // The fragment is linked to the file while it still has no extents. They are added through the
    // same pointer afterwards, so the file must hold this very node and not a copy.
    S::addDataExtComp(first, file.get());
    EXPECT_EQ(file->dataExtCompCount, 1u);
    S::addDataExtCompEXTP(new ExtP{7, 1, nullptr}, first);
    EXPECT_EQ(first->extCount, 1u);
    S::addDataExtCompEXTP(new ExtP{9, 1, nullptr}, first);
    auto* second = new ExtCompP{200, 0, nullptr, nullptr};
    S::addDataExtComp(second, file.get());
    EXPECT_EQ(file->dataExtCompCount, 2u);
    EXPECT_EQ(file->dataExtCompList->next, second);
    EXPECT_EQ(first->extList->next->startBlock, 9u);
}

TEST(NewDirStoreFree, DeepChainIsFreedWithoutRecursion)
{
    Tree root = makeRoot();
    NewDir* folder = root.get();
    // Each new folder becomes the parent of the next, which makes a chain 300000 levels deep with
    // a single file at the bottom.
    for (int depth = 0; depth < 300000; ++depth)
        folder = addFolder(folder, u"d");
    addFile(folder, u"leaf", 1);
    root.reset(); // a recursive free would overflow the stack here
}

// The folder "sub" and its five files are each reachable through the main list, the deleted list
// and the direct arrays. Freeing must treat one path as the owner, and must also release the
// extents, the fragments and the extents inside the fragments.
TEST(NewDirStoreFree, NodesInBothViewsAreFreedOnce)
{
    Tree root = makeRoot();
    NewDir* sub = addFolder(root.get(), u"sub");
    for (int i = 0; i < 5; ++i) {
        NewDir* f = addFile(sub, u"f", 1, 1);
        S::addChildDeletedArray(f, sub);
        S::addDataExtStartBlock(uint32_t(i), 1, f);
        auto* fragment = new ExtCompP{};
        S::addDataExtCompEXTP(new ExtP{1, 1, nullptr}, fragment);
        S::addDataExtComp(fragment, f);
    }
    S::addChildDeletedArray(sub, root.get());
    S::fillChildrenDirectArrays(root.get());
    root.reset(); // AddressSanitizer reports any double free or leak
}

// The tree is root with a and f1, a with b, and b with f2 and f3; f1 and f3 are also in the
// deleted views. A single call on the root has to build the arrays of the folders below it too.
TEST(NewDirStoreDirectArrays, BothViewsOfEveryFolderMatchTheirLists)
{
    Tree root = makeRoot();
    NewDir* a = addFolder(root.get(), u"a");
    NewDir* b = addFolder(a, u"b");
    NewDir* f1 = addFile(root.get(), u"f1", 1, 1);
    NewDir* f2 = addFile(b, u"f2", 1);
    NewDir* f3 = addFile(b, u"f3", 1, 1);
    S::addChildDeletedArray(f1, root.get());
    S::addChildDeletedArray(f3, b);

    S::fillChildrenDirectArrays(root.get());
    S::fillChildrenDirectArrays(root.get()); // a second build replaces the first

    for (NewDir* folder : {root.get(), a, b}) {
        ASSERT_NE(folder->childrenDirectArray, nullptr);
        for (uint32_t i = 0; i < folder->childrenArrayCount; ++i)
            EXPECT_EQ(folder->childrenDirectArray[i], S::childAtIndex_(i, folder));
        // For folder a this loop does not run: it has no deleted children, and its deleted array
        // stays null.
        for (uint32_t i = 0; i < folder->deletedChildrenArrayCount; ++i)
            EXPECT_EQ(folder->deletedChildrenDirectArray[i], S::childAtIndexDeleted_(i, folder));
    }
    EXPECT_EQ(a->deletedChildrenDirectArray, nullptr);
    EXPECT_EQ(f2->childrenDirectArray, nullptr);
    EXPECT_EQ(V::childAtIndexDeleted_(0, b), f3);
    EXPECT_EQ(V::childAtIndex_(2, b), nullptr);
}

TEST(NewDirViewStore, AppendsForViewingKeepTheDirectArraysInStep)
{
    Tree root = makeRoot();
    std::vector<NewDir*> kids;
    for (int i = 0; i < 10000; ++i) {
        NewDir* child = makeNode(kNewDirFile, u"f");
        // Marks children 0, 3, 6 and so on, so index 1 of the deleted view is child 3 of the main
        // one.
        child->deleted = i % 3 == 0;
        V::addChild(child, true, root.get());
        if (child->deleted)
            V::addChildDeletedArray(child, true, root.get());
        kids.push_back(child);
    }
    ASSERT_EQ(root->childrenArrayCount, 10000u);
    for (uint32_t i = 0; i < 10000; ++i)
        ASSERT_EQ(V::childAtIndex_(i, root.get()), kids[i]);
    EXPECT_EQ(V::childAtIndex_(10000, root.get()), nullptr);
    EXPECT_EQ(V::childAtIndexDeleted_(1, root.get()), kids[3]);
    EXPECT_EQ(V::childAtIndexDeletedOrig_(0, root.get()), kids[0]);
    EXPECT_EQ(V::childAtIndexOrig_(9999, root.get()), kids[9999]);

    // a present array stays in step whatever the flag
    NewDir* extra = makeNode(kNewDirFile, u"extra");
    V::addChild(extra, false, root.get());
    EXPECT_EQ(V::childAtIndexOrig_(10000, root.get()), extra);
    EXPECT_EQ(V::childAtIndex_(10000, root.get()), extra);

    // a first append for viewing takes in the children listed before it
    Tree other = makeRoot();
    NewDir* early = addFile(other.get(), u"early", 1);
    NewDir* late = makeNode(kNewDirFile, u"late");
    V::addChild(late, true, other.get());
    EXPECT_EQ(V::childAtIndex_(0, other.get()), early);
    EXPECT_EQ(V::childAtIndex_(1, other.get()), late);
}

// Both files are in the main and the deleted list. Removing a takes it out of the deleted view
// alone and moves b up to index 0, while removing a node that was never there changes nothing.
TEST(NewDirViewStore, MembershipAndDeletedViewRemoval)
{
    Tree root = makeRoot();
    NewDir* a = addFile(root.get(), u"a", 1, 1);
    NewDir* b = addFile(root.get(), u"b", 1, 1);
    // Has its own Tree, as it never joins root and would otherwise not be freed.
    Tree stranger(makeNode(kNewDirFile, u"x"));
    V::addChildDeletedArray(a, true, root.get());
    V::addChildDeletedArray(b, true, root.get());

    EXPECT_TRUE(V::dirIsChildOfDir(b, root.get()));
    EXPECT_FALSE(V::dirIsChildOfDir(stranger.get(), root.get()));
    V::removeDir(a, root.get());
    V::removeDir(stranger.get(), root.get());
    EXPECT_FALSE(V::dirIsDeletedChildOfDir(a, root.get()));
    EXPECT_TRUE(V::dirIsDeletedChildOfDir(b, root.get()));
    EXPECT_EQ(V::childAtIndexDeleted_(0, root.get()), b);
    EXPECT_EQ(root->deletedChildrenArrayCount, 1u);
    EXPECT_TRUE(V::dirIsChildOfDir(a, root.get())); // the node itself stays
}

// The three forms differ in how much they free: a file-type folder without the nodes it lists, a
// single node, or a whole tree. Each takes the address of the pointer so that it can set it to
// null.
TEST(NewDirViewStore, FreeingFormsClearTheReference)
{
    Tree root = makeRoot();
    NewDir* a = addFile(root.get(), u"a", 1);
    NewDir* b = addFile(root.get(), u"b", 1);

    // a folder of the file-type view holds nodes of the main tree
    NewDir* typeFolder = makeNode(kNewDirFolder, u"JPG Files");
    V::addChild(a, true, typeFolder);
    V::addChild(b, true, typeFolder);
    V::addChildDeletedArray(b, true, typeFolder);
    V::freeOnlyFileTypesNDir(&typeFolder);
    EXPECT_EQ(typeFolder, nullptr);
    // Reads b's name after the type folder is gone, which is valid only if b itself was left to
    // the main tree.
    EXPECT_EQ(S::fileNameOfDir(S::childAtIndex_(1, root.get())), u"b");

    NewDir* lone = makeNode(kNewDirFile, u"lone");
    V::freeOnlyNDir(&lone);
    EXPECT_EQ(lone, nullptr);

    // Ownership is given up first, or the Tree would free the same nodes again at the end of the
    // test.
    NewDir* whole = root.release();
    V::freeNDir(&whole);
    EXPECT_EQ(whole, nullptr);
    V::freeNDir(&whole); // a cleared reference is left alone
}

// Below root, a, f1 and f3 are selected, which gives 3; below a only f1 is, which gives 1. The
// node asked about is left out, though both root and a are selected themselves.
TEST(NewDirViewStore, SelectedCountCoversEveryDepthButNotTheNode)
{
    Tree root = makeRoot();
    root->selected = 1;
    NewDir* a = addFolder(root.get(), u"a");
    a->selected = 1;
    NewDir* b = addFolder(a, u"b");
    addFile(b, u"f1", 1)->selected = 1;
    addFile(b, u"f2", 1);
    addFile(root.get(), u"f3", 1)->selected = 1;
    countAsScanned(root.get());

    EXPECT_EQ(V::childrenSelectedOfDir(root.get()), 3u);
    EXPECT_EQ(V::childrenSelectedOfDir(a), 1u);
    // With childrenCount at 0 the answer is 0 even though the selected nodes are still linked, so
    // the count depends on that total being kept up to date.
    root->childrenCount = 0;
    EXPECT_EQ(V::childrenSelectedOfDir(root.get()), 0u);
}

} // namespace
