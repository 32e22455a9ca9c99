/*
 * Copies a tree that was read into new nodes, then fills the lists of deleted children.
 * setSelectedVolumeDirRoot makes the new root, has readFromDir copy everything below the old one
 * with a stack of frames, frees the old tree and then runs rearrangeDeletedTree on the copy.
 * Totals travel upward: a frame gathers what lies below its folder and, once finished, hands the
 * sum to the frame under it. The deleted pass comes last because it reads the deleted flags that
 * these totals set on folders.
 */
#include "SessionTreeRebuild.h"

#include "NewDirViewStore.h"

#include <string>
#include <vector>

namespace {

// What a copied folder gathers below it, handed to its parent when it is done.
struct Totals {
    uint32_t entries = 0;
    uint32_t files = 0;
    uint64_t bytes = 0;
    bool deletedFile = false;

    // Adds to the folder's totals instead of setting them, so a destination that already holds
    // entries keeps its counts. deleted is raised but not cleared: a folder copied as deleted
    // stays so without a deleted file below it.
    void addTo(NewDir* folder) const
    {
        folder->childrenCount += entries;
        folder->fileCount += files;
        folder->fileSize += bytes;
        if (deletedFile)
            folder->deleted = 1;
    }
};

NewDir* copyOfFile(const NewDir* source)
{
    auto* file = new NewDir{};
    file->fileType = kNewDirFile;
    NewDirStore::setFileName(NewDirStore::fileNameView(source), file);
    file->fileSize = source->fileSize;
    uint32_t n = 0;
    // Ends at the shorter of count and list, so a dataExtCount larger than the list does not run
    // past its end.
    for (const ExtP* e = source->dataExtList; e && n < source->dataExtCount; e = e->next, ++n)
        NewDirStore::addDataExtStartBlock(e->startBlock, e->blockCount, file);
    file->createDate = source->createDate;
    file->modDate = source->modDate;
    file->deleted = source->deleted;
    file->sectorsPerBlock = source->sectorsPerBlock;
    file->blocksStartsAtSector = source->blocksStartsAtSector;
    file->isFATEntry = source->isFATEntry;
    file->selected = source->selected;
    file->fileCount = 1;
    return file;
}

NewDir* copyOfFolder(const NewDir* source, const NewDir* destination)
{
    auto* folder = new NewDir{};
    folder->fileType = kNewDirFolder;
    NewDirStore::setFileName(NewDirStore::fileNameView(source), folder);
    // The path names the parent, not the folder itself: below "Root" with path "1", folder "Docs"
    // gets "1/Root", and a folder inside "Docs" gets "1/Root/Docs". The parent's copy must
    // therefore have its name and path before its children are copied.
    std::u16string path(NewDirStore::pathNameView(destination));
    path += u'/';
    path += NewDirStore::fileNameView(destination);
    NewDirStore::setPathName(std::u16string_view(path), folder);
    folder->deleted = source->deleted;
    folder->sectorsPerBlock = source->sectorsPerBlock;
    folder->blocksStartsAtSector = source->blocksStartsAtSector;
    folder->isFATEntry = source->isFATEntry;
    return folder;
}

// The children of dir in order: the direct array while there is one and it is asked for,
// else the list.
template <class Visit>
void forEachChild(const NewDir* dir, bool directArray, Visit&& visit)
{
    if (directArray && dir->childrenDirectArray) {
        for (uint32_t i = 0; i < dir->childrenArrayCount; ++i)
            visit(dir->childrenDirectArray[i]);
        return;
    }
    for (NewDir* child : NewDirStore::children(dir))
        visit(child);
}

} // namespace

void SessionTreeRebuild::readFromDir(const NewDir* source, NewDir* destination, bool forViewingTree)
{
    struct Frame {
        const NewDir* source;
        NewDir* copy;
        NewDirP* next;
        uint32_t remaining;
        Totals below;
    };
    std::vector<Frame> stack{{source, destination, source->childrenList, source->childrenArrayCount, {}}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        // The folder is finished when its count or its list runs out. Its totals and pointer are
        // taken out first, since pop_back destroys the frame that top refers to.
        if (top.remaining == 0 || !top.next) {
            const Totals done = top.below;
            NewDir* copy = top.copy;
            stack.pop_back();
            if (stack.empty()) {
                // destination, and the folders above it, which the copy does not walk.
                for (NewDir* folder = copy; folder; folder = folder->pndirPointer)
                    done.addTo(folder);
                continue;
            }
            // Take a folder with a 100-byte file, then a subfolder holding one 50-byte file. The
            // subfolder's frame ends with 1 entry, 1 file and 50 bytes; the outer frame stands at
            // 2, 1 and 100 and becomes 3, 2 and 150.
            done.addTo(copy);
            Totals& parent = stack.back().below;
            parent.entries += done.entries;
            parent.files += done.files;
            parent.bytes += done.bytes;
            parent.deletedFile = parent.deletedFile || done.deletedFile;
            continue;
        }
        const NewDir* child = top.next->dir;
        // Step past the child before handling it, so that a null entry is skipped and this frame
        // resumes at the next sibling once a subfolder's frame is popped.
        top.next = top.next->next;
        --top.remaining;
        if (!child)
            continue;
        if (child->fileType == kNewDirFile) {
            NewDir* file = copyOfFile(child);
            file->pndirPointer = top.copy;
            NewDirViewStore::addChild(file, forViewingTree, top.copy);
            top.below.entries += 1;
            top.below.files += 1;
            top.below.bytes += file->fileSize;
            top.below.deletedFile = top.below.deletedFile || file->deleted;
        } else if (child->fileType == kNewDirFolder) {
            NewDir* folder = copyOfFolder(child, top.copy);
            folder->pndirPointer = top.copy;
            NewDirViewStore::addChild(folder, forViewingTree, top.copy);
            folder->selected = child->selected;
            top.below.entries += 1;
            stack.push_back({child, folder, child->childrenList, child->childrenArrayCount, {}}); // top not used after
        }
    }
}

void SessionTreeRebuild::rearrangeDeletedTree(NewDir* folder, bool forViewingTree)
{
    // The folder pushed last is visited first. That order does not matter, as each folder's list
    // is filled from its own children in one go.
    std::vector<NewDir*> folders{folder};
    while (!folders.empty()) {
        NewDir* dir = folders.back();
        folders.pop_back();
        forEachChild(dir, forViewingTree, [&](NewDir* child) {
            if (!child)
                return;
            if (child->deleted == 1)
                NewDirViewStore::addChildDeletedArray(child, forViewingTree, dir);
            if (child->fileType == kNewDirFolder)
                folders.push_back(child);
        });
    }
}

NewDirStore::OwnedTree SessionTreeRebuild::setSelectedVolumeDirRoot(NewDirStore::OwnedTree read, bool forViewingTree)
{
    NewDirStore::OwnedTree root(new NewDir{});
    root->fileType = kNewDirFolder;
    NewDirStore::setFileName(std::u16string_view(u"Root"), root.get());
    NewDirStore::setPathName(std::u16string_view(u"1"), root.get());
    root->fileID = 2;
    root->parentID = 1;
    // A null read gives a "Root" without children, not a null tree.
    if (read) {
        root->sectorsPerBlock = read->sectorsPerBlock;
        // As every folder keeps its mark: saving enters marked folders only.
        root->selected = read->selected;
        readFromDir(read.get(), root.get(), forViewingTree);
    }
    read.reset();
    rearrangeDeletedTree(root.get(), forViewingTree);
    return root;
}
