/*
 * Looks up, appends, searches and frees a folder's children, held in a linked list and optionally
 * a direct array. Index lookups read the array and fall back to the list while there is none.
 * Appends can create the array first and then leave the rest to the base store. Marked nodes are
 * counted over the lists in childrenSelectedGlobal, which childrenSelectedOfDir resets, so two
 * counts must not overlap.
 */
#include "NewDirViewStore.h"

#include "NodeLists.h"

#include <vector>

uint32_t childrenSelectedGlobal = 0;

namespace {

NewDir* fromArray(NewDir* const* array, uint32_t count, uint32_t index)
{
    return index < count ? array[index] : nullptr;
}

void startDirectArray(NewDir**& array, NewDirP* head, uint32_t count)
{
    nodeLists::buildDirectArray(array, head, count);
    // buildDirectArray leaves null for a count of 0, which would read as no array at all. The
    // one-entry allocation makes an empty folder's array present for the append that follows.
    if (!array)
        array = nodeLists::allocateDirectArray(0);
}

} // namespace

NewDir* NewDirViewStore::childAtIndex_(uint32_t index, const NewDir* dir)
{
    if (!dir->childrenDirectArray)
        return NewDirStore::childAtIndex_(index, dir);
    return fromArray(dir->childrenDirectArray, dir->childrenArrayCount, index);
}

NewDir* NewDirViewStore::childAtIndexDeleted_(uint32_t index, const NewDir* dir)
{
    if (!dir->deletedChildrenDirectArray)
        return NewDirStore::childAtIndexDeleted_(index, dir);
    return fromArray(dir->deletedChildrenDirectArray, dir->deletedChildrenArrayCount, index);
}

// The store's appends grow a direct array that is present; forViewingTree makes sure there
// is one, taking in the children listed before it.
void NewDirViewStore::addChild(NewDir* child, bool forViewingTree, NewDir* dir)
{
    // Built before the append, while list and count still leave out the new child.
    if (forViewingTree && !dir->childrenDirectArray)
        startDirectArray(dir->childrenDirectArray, dir->childrenList, dir->childrenArrayCount);
    NewDirStore::addChild(child, dir);
}

void NewDirViewStore::addChildDeletedArray(NewDir* child, bool forViewingTree, NewDir* dir)
{
    if (forViewingTree && !dir->deletedChildrenDirectArray)
        startDirectArray(dir->deletedChildrenDirectArray, dir->deletedChildrenList, dir->deletedChildrenArrayCount);
    NewDirStore::addChildDeletedArray(child, dir);
}

bool NewDirViewStore::dirIsChildOfDir(const NewDir* node, const NewDir* dir)
{
    for (const NewDir* child : children(dir))
        if (child == node)
            return true;
    return false;
}

bool NewDirViewStore::dirIsDeletedChildOfDir(const NewDir* node, const NewDir* dir)
{
    for (const NewDir* child : deletedChildren(dir))
        if (child == node)
            return true;
    return false;
}

void NewDirViewStore::removeDir(const NewDir* node, NewDir* dir)
{
    removeFromDeletedView(node, dir);
}

void NewDirViewStore::freeNDir(NewDir** ref)
{
    if (!*ref)
        return;
    NewDirStore::freeNDir(*ref);
    *ref = nullptr;
}

void NewDirViewStore::freeOnlyNDir(NewDir** ref)
{
    NewDir* dir = *ref;
    if (!dir)
        return;
    delete[] dir->fileNameChars;
    delete[] dir->pathNameChars;
    delete[] dir->extensionChars;
    delete dir;
    *ref = nullptr;
}

void NewDirViewStore::freeOnlyFileTypesNDir(NewDir** ref)
{
    NewDir* dir = *ref;
    if (!dir)
        return;
    nodeLists::freeElements(dir->childrenList);
    // Cleared before freeNodeParts gets the node, so the elements just freed can't be reached from
    // it.
    dir->childrenList = dir->childrenListTail = nullptr;
    dir->childrenArrayCount = 0;
    freeNodeParts(dir);
    *ref = nullptr;
}

uint32_t NewDirViewStore::childrenSelectedOfDir(const NewDir* dir)
{
    childrenSelectedGlobal = 0;
    if (dir->childrenCount == 0)
        return 0;
    countChildrenSelectedInArray(dir->childrenList, dir->childrenArrayCount);
    return childrenSelectedGlobal;
}

void NewDirViewStore::countChildrenSelectedInArray(const NewDirP* head, uint32_t length)
{
    // A list position and how many elements may still be read from it. The explicit stack keeps
    // deep trees from using up the call stack.
    struct Frame {
        const NewDirP* next;
        uint32_t remaining;
    };
    std::vector<Frame> stack{{head, length}};
    while (!stack.empty()) {
        // This refers into the vector, whose storage push_back may move, so the frame is advanced
        // before the push and not touched after it.
        Frame& top = stack.back();
        if (top.remaining == 0 || !top.next) {
            stack.pop_back();
            continue;
        }
        const NewDir* child = top.next->dir;
        top.next = top.next->next;
        --top.remaining;
        if (!child)
            continue;
        // With marked file A and unmarked folder B holding marked file C, the total is 2: B adds
        // nothing itself, but its list is still visited.
        if (child->selected == 1)
            ++childrenSelectedGlobal;
        if (child->childrenArrayCount != 0)
            stack.push_back({child->childrenList, child->childrenArrayCount});
    }
}
