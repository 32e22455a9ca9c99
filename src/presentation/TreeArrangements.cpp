/*
 * Decides from the two button titles which tree to show and in which arrangement, then brings that
 * tree into it. prepareTree is the way in: it builds the file-types tree on first need, swaps
 * child lists through arrangeTreeForDeleted when the root's flag differs from what is wanted, and
 * ends with TreeViewItems::setParents. That last step matters because both trees share the file
 * nodes, and a node has one parent pointer, which has to suit the tree on show. returnTree does
 * the same for the data tree, and freeTrees takes both trees down.
 */
#include "TreeArrangements.h"

#include "NewDirViewHelper.h"
#include "NewDirViewStore.h"
#include "TreeViewItems.h"

#include <algorithm>

using Arrangement = TreeArrangements::Arrangement;

std::optional<Arrangement> TreeArrangements::arrangementFor(Sender sender, std::string_view senderTitle,
    std::string_view otherTitle)
{
    // The clicked title tells what is wanted and the other button's title tells which tree is on
    // screen now: "Show Deleted" beside "Data  View" means the file-types tree is shown, so it
    // stays and is cut to deleted entries.
    if (sender == Sender::ShowDeleted) {
        bool deletedOnly = senderTitle == kShowDeleted;
        if ((!deletedOnly && senderTitle != kShowAll) || (otherTitle != kFileTypesView && otherTitle != kDataView))
            return std::nullopt;
        return Arrangement{.fileTypes = otherTitle == kDataView, .deletedOnly = deletedOnly};
    }
    bool fileTypes = senderTitle == kFileTypesView;
    if ((!fileTypes && senderTitle != kDataView) || (otherTitle != kShowDeleted && otherTitle != kShowAll))
        return std::nullopt;
    // "Show  All" on the other button means the deleted-only view is on, and it is kept across the
    // change of tree.
    return Arrangement{.fileTypes = fileTypes, .deletedOnly = otherTitle == kShowAll};
}

std::string_view TreeArrangements::flippedTitle(std::string_view title)
{
    if (title == kFileTypesView)
        return kDataView;
    if (title == kDataView)
        return kFileTypesView;
    if (title == kShowDeleted)
        return kShowAll;
    if (title == kShowAll)
        return kShowDeleted;
    return title;
}

TreeArrangements::TreeArrangements() = default;

TreeArrangements::~TreeArrangements()
{
    freeFileTypesTree();
}

void TreeArrangements::setDirRootHelper(std::unique_ptr<NewDirViewHelper> item)
{
    dirRootHelper_ = std::move(item);
}

NewDir* TreeArrangements::prepareTree(Sender sender, std::string_view senderTitle, std::string_view otherTitle,
    NewDir* dataRoot)
{
    std::optional<Arrangement> wanted = arrangementFor(sender, senderTitle, otherTitle);
    if (!wanted || !dataRoot)
        return nullptr;
    if (wanted->fileTypes && !dirRootFileTypes_)
        buildFileTypesTree(dataRoot);
    NewDir* root = wanted->fileTypes ? dirRootFileTypes_ : dataRoot;
    if ((root->showDeletedOnly != 0) != wanted->deletedOnly)
        arrangeTreeForDeleted(root, wanted->deletedOnly);
    if (wanted->deletedOnly)
        (wanted->fileTypes ? dirRootFileTypesDeleted_ : dirRootDeleted_) = root;
    TreeViewItems::setParents(root);
    return root;
}

void TreeArrangements::buildFileTypesTree(NewDir* dataRoot)
{
    freeFileTypesTree();
    auto* root = new NewDir{};
    root->fileType = kNewDirFolder;
    root->fileID = 2;
    root->parentID = 1;
    NewDirStore::setFileName(std::u16string_view(u"Root"), root);
    NewDirStore::setPathName(std::u16string_view(u"1"), root);
    dirRootFileTypes_ = root;
    arrayDirFileTypesHelper_.push_back(std::make_unique<NewDirViewHelper>(root));
    dictFileTypesExtensions_.clear();
    arrayFileTypeExtension_.clear();
    // The files are taken from the data tree's full lists.
    if (dataRoot->showDeletedOnly)
        arrangeTreeForDeleted(dataRoot, false);
    arrangeTreeForFileTypes(dataRoot);
    rearrangeFileTypesTreeInAplhaNumOrder();
    // Both are needed until the folders hang under the root, so they are emptied only now.
    dictFileTypesExtensions_.clear();
    arrayFileTypeExtension_.clear();
}

void TreeArrangements::arrangeTreeForFileTypes(NewDir* dataFolder)
{
    struct Frame {
        NewDir* folder;
        uint32_t next;
    };
    std::vector<Frame> stack{{dataFolder, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.folder->childrenArrayCount) {
            stack.pop_back();
            continue;
        }
        // The index moves on before any push, because pushing can move the stack's storage and
        // leave top dangling.
        NewDir* child = NewDirViewStore::childAtIndex_(top.next++, top.folder);
        if (!child)
            continue;
        if (child->fileType == kNewDirFolder) {
            stack.push_back({child, 0});
            continue;
        }
        if (child->fileType != kNewDirFile || !child->viewHelper || child->viewHelper->extension().isEmpty())
            continue;
        NewDir* folder = fileTypesFolderFor(child->viewHelper->extension());
        // The shared file now points at its extension folder, so the data tree's parent pointers
        // are stale until setParents runs on the data root.
        child->pndirPointer = folder;
        folder->fileCount += 1;
        folder->childrenCount += 1;
        folder->fileSize += child->fileSize;
        NewDirViewStore::addChild(child, true, folder);
        // A deleted file goes into both lists, so the folder's full list stays complete and its
        // deleted list can be swapped in.
        if (child->deleted == 1) {
            NewDirViewStore::addChildDeletedArray(child, true, folder);
            folder->deleted = 1;
            dirRootFileTypes_->deleted = 1;
        }
        if (child->selected == 1)
            folder->selected = 1;
    }
}

NewDir* TreeArrangements::fileTypesFolderFor(const QString& extension)
{
    if (NewDir* folder = dictFileTypesExtensions_.value(extension))
        return folder;
    auto* folder = new NewDir{};
    folder->fileType = kNewDirFolder;
    folder->pndirPointer = dirRootFileTypes_;
    auto item = std::make_unique<NewDirViewHelper>(folder, true);
    item->setFileName(extension);
    arrayDirFileTypesHelper_.push_back(std::move(item));
    fileTypesFolders_.push_back(folder);
    dictFileTypesExtensions_.insert(extension, folder);
    arrayFileTypeExtension_.push_back(extension);
    return folder;
}

void TreeArrangements::rearrangeFileTypesTreeInAplhaNumOrder()
{
    // Extensions differing only in case, such as "JPG" and "jpg", have separate folders; they
    // compare equal here and the stable sort keeps them in order of their first file.
    std::stable_sort(arrayFileTypeExtension_.begin(), arrayFileTypeExtension_.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    NewDir* root = dirRootFileTypes_;
    for (const QString& extension : arrayFileTypeExtension_) {
        NewDir* folder = dictFileTypesExtensions_.value(extension);
        NewDirViewStore::addChild(folder, true, root);
        root->fileCount += folder->fileCount;
        root->fileSize += folder->fileSize;
        // The folder counts as a child besides its files: folders with 3 and 2 files give the root
        // 7 children but a file count of 5.
        root->childrenCount += folder->childrenCount + 1;
        if (folder->deleted == 1) {
            root->deleted = 1;
            NewDirViewStore::addChildDeletedArray(folder, true, root);
        }
    }
}

NewDir* TreeArrangements::arrangeTreeForDeleted(NewDir* root, bool showDeletedOnly)
{
    std::vector<NewDir*> pending{root};
    while (!pending.empty()) {
        NewDir* dir = pending.back();
        pending.pop_back();
        // A second swap would undo the first, so a folder already in the wanted arrangement is
        // left as it is, though its entries are still walked.
        if ((dir->showDeletedOnly != 0) != showDeletedOnly)
            NewDirStore::swapChildrenArrayOfDir(dir);
        dir->showDeletedOnly = showDeletedOnly ? 1 : 0;
        // Folders of the other list are reached too, so that going back finds each one.
        if (showDeletedOnly) {
            // After the swap the full list lies in the deleted place, while an entry not yet
            // swapped still has its full list in the children place; hence the mixed test.
            for (NewDir* entry : NewDirStore::deletedChildren(dir))
                if (entry && entry->childrenArrayCount != 0)
                    pending.push_back(entry);
        } else {
            // Going back, the full list is in the children place again, and an unswapped entry
            // still keeps its own in the deleted place.
            for (NewDir* entry : NewDirStore::children(dir))
                if (entry && entry->deletedChildrenArrayCount != 0)
                    pending.push_back(entry);
        }
    }
    return root;
}

void TreeArrangements::returnTree(NewDir* dataRoot)
{
    if (!dataRoot)
        return;
    if (dataRoot->showDeletedOnly)
        arrangeTreeForDeleted(dataRoot, false);
    TreeViewItems::setParents(dataRoot);
}

void TreeArrangements::freeFileTypesTree()
{
    if (!dirRootFileTypes_)
        return;
    // Each folder once, whichever of its lists the root shows.
    for (NewDir*& folder : fileTypesFolders_)
        NewDirViewStore::freeOnlyFileTypesNDir(&folder);
    fileTypesFolders_.clear();
    NewDirViewStore::freeOnlyFileTypesNDir(&dirRootFileTypes_);
    dirRootFileTypesDeleted_ = nullptr;
    arrayDirFileTypesHelper_.clear();
    dictFileTypesExtensions_.clear();
    arrayFileTypeExtension_.clear();
}

void TreeArrangements::freeTrees(NewDir* dataRoot)
{
    freeFileTypesTree();
    dirRootDeleted_ = nullptr;
    // The data tree is freed through its full lists, which hold every node.
    if (dataRoot && dataRoot->showDeletedOnly)
        arrangeTreeForDeleted(dataRoot, false);
    // The items are released while the nodes still exist; the nodes follow.
    dirRootHelper_.reset();
    if (dataRoot)
        NewDirStore::freeNDir(dataRoot);
}
