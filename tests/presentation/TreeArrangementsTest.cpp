/*
 * Checks how TreeArrangements switches between four displays: the data tree or a tree with one
 * folder per extension, each with all entries or only the deleted ones. The file-types tree
 * borrows the file nodes of the data tree and changes their parents. The tests therefore take a
 * text snapshot of the data tree, switch with prepareTree and a pair of button titles, and compare
 * snapshots after switching back or after returnTree. Names, totals, marks and rows are checked in
 * between.
 */
#include "CheckController.h"
#include "NewDirViewStore.h"
#include "ShownTree.h"
#include "TreeArrangements.h"

#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Sender = TreeArrangements::Sender;
constexpr auto kFileTypesView = TreeArrangements::kFileTypesView;
constexpr auto kDataView = TreeArrangements::kDataView;
constexpr auto kShowDeleted = TreeArrangements::kShowDeleted;
constexpr auto kShowAll = TreeArrangements::kShowAll;

// An extension folder has no name in its node, only on its item, so the item's name is tried
// first. A node without an item, or with an unnamed one, falls back to its stored name.
std::string nameOf(const NewDir* node)
{
    if (node->viewHelper && !node->viewHelper->fileName().isEmpty())
        return node->viewHelper->fileName().toStdString();
    return QString::fromStdU16String(NewDirStore::fileNameOfDir(node)).toStdString();
}

// Walks by index up to childrenArrayCount, the way a view asks for rows, so the result follows the
// current arrangement and not the full child lists.
std::vector<std::string> shownNames(NewDir* folder)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < folder->childrenArrayCount; ++i)
        names.push_back(nameOf(NewDirViewStore::childAtIndex_(i, folder)));
    return names;
}

// Everything of a tree that an arrangement may touch, for every node of both lists: the
// totals, marks and flags, the parent, the item's row, both lists and both direct arrays.
std::vector<std::string> snapshot(NewDir* root)
{
    // Nodes are numbered breadth first from the root at 0, so two snapshots compare by position
    // and contain no addresses. A deleted entry can be in both lists; it keeps its first number
    // and is queued once.
    std::map<const NewDir*, size_t> numbers;
    std::vector<NewDir*> order{root};
    numbers[root] = 0;
    // The loop goes by index because order grows inside it, and push_back may move its storage.
    for (size_t k = 0; k < order.size(); ++k)
        for (auto range : {NewDirStore::children(order[k]), NewDirStore::deletedChildren(order[k])})
            for (NewDir* child : range)
                if (numbers.emplace(child, order.size()).second)
                    order.push_back(child);
    // A node outside the walked lists prints as a dash. A file whose parent is still an extension
    // folder therefore shows up as a difference.
    auto number = [&](const NewDir* node) {
        auto found = numbers.find(node);
        return found == numbers.end() ? std::string("-") : std::to_string(found->second);
    };
    // Writes the list and then the array in brackets, for example "1,2, [1,2,]", so a list and an
    // array that disagree become visible. A null array prints as empty brackets whatever its count
    // is.
    auto list = [&](NewDirStore::ChildRange range, NewDir* const* array, uint32_t count) {
        std::string text;
        for (NewDir* child : range)
            text += number(child) + ",";
        text += " [";
        for (uint32_t i = 0; array && i < count; ++i)
            text += number(array[i]) + ",";
        return text + "]";
    };
    std::vector<std::string> out;
    for (NewDir* node : order) {
        std::string line = nameOf(node) + " type " + std::to_string(node->fileType) + " size "
            + std::to_string(node->fileSize) + " files " + std::to_string(node->fileCount) + " entries "
            + std::to_string(node->childrenCount) + " marked " + std::to_string(node->selected) + " below "
            + std::to_string(node->childrenSelectedCount) + " deleted " + std::to_string(node->deleted) + " flag "
            + std::to_string(node->showDeletedOnly) + " parent "
            + (node == root ? std::string("none") : number(node->pndirPointer)) + " row "
            + (node->viewHelper ? std::to_string(node->viewHelper->row()) : std::string("-")) + " children "
            + list(NewDirStore::children(node), node->childrenDirectArray, node->childrenArrayCount) + " deleted "
            + list(NewDirStore::deletedChildren(node), node->deletedChildrenDirectArray,
                node->deletedChildrenArrayCount);
        out.push_back(line);
    }
    return out;
}

// The data tree of a scan with the names the file-types view sorts out:
//
//   Root
//     a.JPG 100, b.jpg 200, README 300, x. 400 (no extension)
//     Docs/  c.mov 1000, d.JPG 2000 deleted
//       Sub/ e.avi 5 (marked), f.mov 7 deleted
struct ExtensionsTree {
    // The lists are rearranged once the last node is in, and the direct arrays are filled after
    // that. The mark is set last, when the arrays and items exist.
    ExtensionsTree()
    {
        NewDir* r = root.get();
        aJpg = addFile(r, u"a.JPG", 100);
        bJpg = addFile(r, u"b.jpg", 200);
        readme = addFile(r, u"README", 300);
        xDot = addFile(r, u"x.", 400);
        docs = addFolder(r, u"Docs");
        cMov = addFile(docs, u"c.mov", 1000);
        dJpg = addFile(docs, u"d.JPG", 2000, 1);
        sub = addFolder(docs, u"Sub");
        eAvi = addFile(sub, u"e.avi", 5);
        fMov = addFile(sub, u"f.mov", 7, 1);
        TreePostProcessing::rearrangeTreeFromDir(r);
        TreePostProcessing::rearrangeDeletedTree(r);
        NewDirStore::fillChildrenDirectArrays(r);
        rootItem = TreeViewItems::generateViewHelperFor(r, nullptr);
        CheckController(eAvi, 1).run();
    }
    // Declared before rootItem, so the items are destroyed before the nodes. It is also ready
    // before the constructor body runs, which adds nodes to it.
    Tree root = makeRoot();
    NewDir *aJpg, *bJpg, *readme, *xDot, *docs, *cMov, *dJpg, *sub, *eAvi, *fMov;
    std::unique_ptr<NewDirViewHelper> rootItem;
};

// Looks at direct children only and compares case, so JPG and jpg are different folders. The
// result is null when no name matches, so a caller that uses it at once must know that the folder
// exists.
NewDir* folderNamed(NewDir* root, const std::string& name)
{
    for (NewDir* child : NewDirStore::children(root))
        if (nameOf(child) == name)
            return child;
    return nullptr;
}

} // namespace

TEST(FileTypesTree, OneFolderPerExactExtensionSortedIgnoringCaseWithTheFilesShared)
{
    ExtensionsTree tree;
    // Taken before prepareTree, which gives each file it sorts in a new parent.
    std::vector<std::string> dataBefore = snapshot(tree.root.get());
    TreeArrangements views;
    // The title is what the pressed button offers, and the other title is what the second button
    // offers. kShowDeleted as the other title thus means that all entries are showing now, and the
    // new view shows all of them too.
    NewDir* shown = views.prepareTree(Sender::FileTypesToggle, kFileTypesView, kShowDeleted, tree.root.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, views.dirRootFileTypes());

    EXPECT_EQ(NewDirStore::fileNameOfDir(shown), u"Root");
    EXPECT_EQ(NewDirStore::pathNameOfDir(shown), u"1");
    EXPECT_EQ(shown->fileID, 2u);
    EXPECT_EQ(shown->parentID, 1u);
    EXPECT_EQ(shown->pndirPointer, nullptr);
    EXPECT_EQ(shown->fileType, kNewDirFolder);
    // avi, JPG, jpg, mov, README; "x." has no extension and stays out.
    EXPECT_EQ(shownNames(shown), (std::vector<std::string>{"avi", "JPG", "jpg", "mov", "README"}));
    EXPECT_EQ(views.arrayDirFileTypesHelper().size(), 6u) << "the root's item and one per folder";

    // What one folder must hold. The size is a sum, as 100 + 2000 = 2100 for JPG, and one deleted
    // file among several is enough to set deleted on the folder.
    struct Want {
        std::string name;
        std::vector<NewDir*> files;
        uint64_t size;
        bool deleted;
        bool marked;
    };
    for (const Want& want : {Want{"avi", {tree.eAvi}, 5, false, true}, Want{"JPG", {tree.aJpg, tree.dJpg}, 2100, true, false},
             Want{"jpg", {tree.bJpg}, 200, false, false}, Want{"mov", {tree.cMov, tree.fMov}, 1007, true, false},
             Want{"README", {tree.readme}, 300, false, false}}) {
        SCOPED_TRACE(want.name);
        NewDir* folder = folderNamed(shown, want.name);
        ASSERT_NE(folder, nullptr);
        EXPECT_TRUE(NewDirStore::fileNameOfDir(folder).empty()) << "only its item is named";
        EXPECT_TRUE(folder->viewHelper->appendChildrenArrayCount());
        EXPECT_EQ(folder->pndirPointer, shown);
        std::vector<NewDir*> files;
        for (NewDir* file : NewDirStore::children(folder))
            files.push_back(file);
        EXPECT_EQ(files, want.files) << "the data tree's own nodes, in walk order";
        for (NewDir* file : files)
            EXPECT_EQ(file->pndirPointer, folder);
        EXPECT_EQ(folder->fileCount, want.files.size());
        // These folders hold files and no subfolders, so the entry count equals the file count.
        EXPECT_EQ(folder->childrenCount, want.files.size());
        EXPECT_EQ(folder->fileSize, want.size);
        EXPECT_EQ(folder->deleted, want.deleted ? 1 : 0);
        EXPECT_EQ(folder->deletedChildrenArrayCount, want.deleted ? 1u : 0u);
        EXPECT_EQ(folder->selected, want.marked ? 1 : 0);
    }
    // Seven of the eight files are sorted in; x. stays out with its 400 bytes. The 7 files and 5
    // folders make 12 entries, and the size is 5 + 2100 + 200 + 1007 + 300 = 3612.
    EXPECT_EQ(shown->fileCount, 7u);
    EXPECT_EQ(shown->childrenCount, 12u);
    EXPECT_EQ(shown->fileSize, 3612u);
    EXPECT_EQ(shown->deleted, 1);
    EXPECT_EQ(shownNames(shown).size(), 5u);
    std::vector<std::string> deletedFolders;
    // JPG and mov each hold one deleted file, which puts the folder itself on the root's deleted
    // list.
    for (NewDir* folder : NewDirStore::deletedChildren(shown))
        deletedFolders.push_back(nameOf(folder));
    EXPECT_EQ(deletedFolders, (std::vector<std::string>{"JPG", "mov"}));
    EXPECT_EQ(shown->selected, 1);

    // Back to the data view: the data tree is as it was, the file nodes' parents too.
    NewDir* data = views.prepareTree(Sender::FileTypesToggle, kDataView, kShowDeleted, tree.root.get());
    EXPECT_EQ(data, tree.root.get());
    EXPECT_EQ(snapshot(tree.root.get()), dataBefore);
    EXPECT_EQ(views.dirRootFileTypes(), shown) << "kept until the tree is freed";
}

TEST(DeletedOnly, ShowsTheDeletedEntriesAndTheirFoldersAndComesBackExactly)
{
    ShownTree tree;
    NewDir* root = tree.root.get();
    std::vector<std::string> before = snapshot(root);
    TreeArrangements views;

    EXPECT_EQ(views.prepareTree(Sender::ShowDeleted, kShowDeleted, kFileTypesView, root), root);
    EXPECT_EQ(views.dirRootDeleted(), root);
    EXPECT_EQ(root->showDeletedOnly, 1);
    EXPECT_EQ(shownNames(root), std::vector<std::string>{"Photos"});
    EXPECT_EQ(shownNames(tree.photos), (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "Old"}));
    EXPECT_EQ(shownNames(tree.old), std::vector<std::string>{"a.jpg"});
    // The totals cover only what is shown: three deleted files, and five entries because Photos
    // and Old count as well.
    EXPECT_EQ(root->fileSize, 10010u);
    EXPECT_EQ(root->fileCount, 3u);
    EXPECT_EQ(root->childrenCount, 5u);
    // Rows are numbered for the current arrangement: Old is the third shown child of Photos, so
    // its row is 2.
    EXPECT_EQ(tree.old->viewHelper->row(), 2u);

    EXPECT_EQ(views.prepareTree(Sender::ShowDeleted, kShowAll, kFileTypesView, root), root);
    EXPECT_EQ(snapshot(root), before);
}

TEST(DeletedOnly, AFolderOfOneMarkedFileAmongManyIsMarkedInEachArrangement)
{
    ShownTree tree;
    NewDir* root = tree.root.get();
    // Twenty unmarked deleted files join Photos, so that the one marked file is a small minority
    // there.
    for (int i = 0; i < 20; ++i)
        NewDirStore::addChildDeletedArray(
            addFile(tree.photos, u"other" + QString::number(i).toStdU16String() + u".JPG", 10, 1), tree.photos);
    // The new nodes need a place in the lists, then in the arrays, and then items of their own.
    // The old items are freed only when the new ones take their place in rootItem.
    TreePostProcessing::rearrangeTreeFromDir(root);
    NewDirStore::fillChildrenDirectArrays(root);
    tree.rootItem = TreeViewItems::generateViewHelperFor(root, nullptr);
    TreeArrangements views;
    CheckController(tree.img2, 1).run();
    // report is not deleted, so its mark must not count in the deleted-only view, yet it must be
    // back when all entries are shown.
    CheckController(tree.report, 1).run();

    views.prepareTree(Sender::ShowDeleted, kShowDeleted, kFileTypesView, root);
    EXPECT_EQ(tree.photos->selected, 1);
    EXPECT_EQ(tree.root->selected, 1);
    EXPECT_EQ(root->childrenSelectedCount, 2u) << "Photos and the marked file below it";

    // In the file-types view, all of them: the JPG folder and txt.
    NewDir* types = views.prepareTree(Sender::FileTypesToggle, kFileTypesView, kShowAll, root);
    EXPECT_EQ(types->showDeletedOnly, 1);
    EXPECT_EQ(root->showDeletedOnly, 0) << "brought back before the file-types tree is built";
    // txt and README hold no deleted file and are hidden. JPG is marked through img2, while jpg
    // has no marked file.
    EXPECT_EQ(shownNames(types), (std::vector<std::string>{"JPG", "jpg"}));
    EXPECT_EQ(folderNamed(types, "JPG")->selected, 1);
    EXPECT_EQ(folderNamed(types, "jpg")->selected, 0);
    types = views.prepareTree(Sender::ShowDeleted, kShowAll, kDataView, root);
    EXPECT_EQ(folderNamed(types, "txt")->selected, 1);
    EXPECT_EQ(folderNamed(types, "README")->selected, 0);

    // Unmarking in the file-types view clears the data folders when the data view returns.
    CheckController(tree.report, 0).run();
    // Until this switch report hangs under the txt folder, so unmarking it cannot reach Documents
    // through the parent pointers. The return to the data view has to settle the mark of
    // Documents.
    views.prepareTree(Sender::FileTypesToggle, kDataView, kShowDeleted, root);
    EXPECT_EQ(tree.documents->selected, 0);
    EXPECT_EQ(tree.photos->selected, 1);
}

TEST(ReturnTree, BringsTheDataTreeBackWhateverTheViewSaysAndFreesEverything)
{
    ShownTree tree;
    NewDir* root = tree.root.get();
    // Set before the snapshot, so that the comparison after returnTree covers a mark and the
    // folders above it.
    CheckController(tree.oldFile, 1).run();
    std::vector<std::string> before = snapshot(root);
    auto views = std::make_unique<TreeArrangements>();
    // The data tree deleted only, the file-types tree shown with all its files.
    views->prepareTree(Sender::ShowDeleted, kShowDeleted, kFileTypesView, root);
    // This first visit builds the file-types tree and clears the data tree's deleted-only flag.
    // The next call sets the flag again, and the two after it reuse the built tree and leave the
    // flag at 1.
    views->prepareTree(Sender::FileTypesToggle, kFileTypesView, kShowAll, root);
    views->prepareTree(Sender::FileTypesToggle, kDataView, kShowAll, root);
    views->prepareTree(Sender::FileTypesToggle, kFileTypesView, kShowAll, root);
    views->prepareTree(Sender::ShowDeleted, kShowAll, kDataView, root);
    // These three assertions pin the state that returnTree has to undo: the data tree is still
    // deleted only, and its files have their parents in the other tree.
    ASSERT_EQ(root->showDeletedOnly, 1);
    ASSERT_EQ(views->dirRootFileTypes()->showDeletedOnly, 0);
    ASSERT_EQ(tree.img1->pndirPointer, folderNamed(views->dirRootFileTypes(), "JPG"));

    // returnTree is static and gets only the data root, so it does its work without the object
    // that made the arrangement.
    TreeArrangements::returnTree(root);
    EXPECT_EQ(snapshot(root), before);

    // Freeing through the full lists: the sanitizer sees any node left behind or freed twice.
    views->prepareTree(Sender::FileTypesToggle, kDataView, kShowAll, root);
    ASSERT_EQ(root->showDeletedOnly, 1);
    tree.rootItem.release(); // the views own the items from here
    // Takes over the root item that rootItem has just let go. Without that release two unique_ptr
    // owners would delete the same item.
    views->setDirRootHelper(std::unique_ptr<NewDirViewHelper>(root->viewHelper));
    // Releasing the root hands the nodes to freeTrees, so the destructor of tree does not free
    // them again. The pointer root must not be used after this call.
    views->freeTrees(tree.root.release());
    EXPECT_EQ(views->dirRootFileTypes(), nullptr);
    EXPECT_EQ(views->dirRootHelper(), nullptr);
}

TEST(ReturnTree, TheFileTypesTreeGoesWithItsViewsAndLeavesTheDataTree)
{
    ShownTree tree;
    std::vector<std::string> before = snapshot(tree.root.get());
    {
        // The inner block ends the life of views, and with it the file-types tree, before the data
        // tree is brought back.
        TreeArrangements views;
        views.prepareTree(Sender::ShowDeleted, kShowDeleted, kDataView, tree.root.get());
        EXPECT_NE(views.dirRootFileTypesDeleted(), nullptr);
    }
    TreeArrangements::returnTree(tree.root.get());
    EXPECT_EQ(snapshot(tree.root.get()), before);
}

namespace {

// One press of a button: who sent it, the titles of both buttons, and the arrangement they must
// lead to. The name becomes the suffix of the test's name.
struct PrepareRow {
    const char* name;
    Sender sender;
    std::string_view title;
    std::string_view other;
    bool fileTypes;
    bool deletedOnly;
};

class PrepareTree : public ::testing::TestWithParam<PrepareRow> {};

} // namespace

TEST_P(PrepareTree, ShowsTheRootAndArrangementItsTitlesName)
{
    const PrepareRow& row = GetParam();
    EXPECT_EQ(TreeArrangements::arrangementFor(row.sender, row.title, row.other),
        (TreeArrangements::Arrangement{row.fileTypes, row.deletedOnly}));
    ShownTree tree;
    TreeArrangements views;
    NewDir* shown = views.prepareTree(row.sender, row.title, row.other, tree.root.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, row.fileTypes ? views.dirRootFileTypes() : tree.root.get());
    EXPECT_EQ(shown->showDeletedOnly, row.deletedOnly ? 1 : 0);
    // Only the displayed tree carries the flag. With the file types shown, the data tree stays at
    // 0 even when deletedOnly is set.
    EXPECT_EQ(tree.root->showDeletedOnly, row.fileTypes ? 0 : row.deletedOnly ? 1 : 0);
    // The two deleted roots exclude each other: each is set only for its own view, and only when
    // deletedOnly is set.
    EXPECT_EQ(views.dirRootDeleted(), !row.fileTypes && row.deletedOnly ? tree.root.get() : nullptr);
    EXPECT_EQ(views.dirRootFileTypesDeleted(), row.fileTypes && row.deletedOnly ? shown : nullptr);
    EXPECT_EQ(views.dirRootFileTypes() != nullptr, row.fileTypes);
}

// For ShowDeleted the title picks the entries and the other title tells the tree: kFileTypesView
// on offer means the data tree is showing, kDataView the file types. For FileTypesToggle the title
// picks the tree and the other title tells the entries: kShowDeleted on offer means all are
// showing, kShowAll only the deleted ones.
INSTANTIATE_TEST_SUITE_P(EightRows, PrepareTree,
    ::testing::Values(PrepareRow{"deletedOfData", Sender::ShowDeleted, kShowDeleted, kFileTypesView, false, true},
        PrepareRow{"deletedOfFileTypes", Sender::ShowDeleted, kShowDeleted, kDataView, true, true},
        PrepareRow{"allOfData", Sender::ShowDeleted, kShowAll, kFileTypesView, false, false},
        PrepareRow{"allOfFileTypes", Sender::ShowDeleted, kShowAll, kDataView, true, false},
        PrepareRow{"fileTypesAll", Sender::FileTypesToggle, kFileTypesView, kShowDeleted, true, false},
        PrepareRow{"fileTypesDeleted", Sender::FileTypesToggle, kFileTypesView, kShowAll, true, true},
        PrepareRow{"dataAll", Sender::FileTypesToggle, kDataView, kShowDeleted, false, false},
        PrepareRow{"dataDeleted", Sender::FileTypesToggle, kDataView, kShowAll, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrepareTree, AnyOtherCombinationChangesNothing)
{
    ShownTree tree;
    std::vector<std::string> before = snapshot(tree.root.get());
    TreeArrangements views;
    // Near misses, such as a title that belongs to the other button or a literal that does not
    // equal the constant it resembles.
    const std::tuple<Sender, std::string_view, std::string_view> others[] = {
        {Sender::ShowDeleted, kFileTypesView, kShowDeleted}, {Sender::ShowDeleted, "Show All", kFileTypesView},
        {Sender::FileTypesToggle, kShowDeleted, kFileTypesView}, {Sender::FileTypesToggle, kDataView, "Data View"},
        {Sender::FileTypesToggle, "", ""}};
    for (const auto& [sender, title, other] : others) {
        EXPECT_FALSE(TreeArrangements::arrangementFor(sender, title, other).has_value()) << title << " / " << other;
        EXPECT_EQ(views.prepareTree(sender, title, other, tree.root.get()), nullptr);
    }
    // All the refused calls went to one object, so a tree built by any of them would still be
    // found here.
    EXPECT_EQ(views.dirRootFileTypes(), nullptr);
    EXPECT_EQ(snapshot(tree.root.get()), before);
}
