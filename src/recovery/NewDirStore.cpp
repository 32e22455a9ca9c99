/*
 * Manages the memory and links of NewDir trees: strings, child lists with their tails, counts and
 * optional direct arrays, and extent chains. A folder has two child lists that may share nodes;
 * freeing follows childrenList for the nodes and releases only the list elements of the deleted
 * view. Every change to a list therefore has to update its head, tail, count and array together,
 * and a node has to leave the deleted view before it is freed. Deep trees are walked with explicit
 * stacks instead of recursion.
 */
#include "NewDirStore.h"

#include "BTreeTableClass.h"
#include "NodeLists.h"
#include "Utf16.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Replaces a node's string with its own unterminated copy. The old buffer is freed first, so units
// must not be a view of the string being replaced.
template <class Length>
void storeUnits(std::u16string_view units, size_t maxUnits, char16_t*& chars, Length& length)
{
    delete[] chars;
    chars = nullptr;
    length = 0;
    // Without a U+0000 find gives npos and the whole size is used; the units a, b, U+0000, c give
    // 2.
    size_t n = std::min(units.find(u'\0'), units.size());
    n = std::min(n, maxUnits);
    if (n == 0)
        return;
    chars = new char16_t[n];
    std::memcpy(chars, units.data(), n * sizeof(char16_t));
    length = static_cast<Length>(n);
}

std::u16string_view unitsOf(const char16_t* chars, size_t length)
{
    return chars && length ? std::u16string_view(chars, length) : std::u16string_view();
}

// These limits are the largest values the uint16_t and uint8_t length fields can hold. A higher
// limit would let the cast cut the stored length short of the buffer.
constexpr size_t kMaxNameUnits = 0xFFFF;
constexpr size_t kMaxExtensionUnits = 0xFF;

} // namespace

std::u16string_view NewDirStore::fileNameView(const NewDir* dir)
{
    return unitsOf(dir->fileNameChars, dir->fileNameLength);
}

std::u16string_view NewDirStore::pathNameView(const NewDir* dir)
{
    return unitsOf(dir->pathNameChars, dir->pathNameLength);
}

std::u16string_view NewDirStore::extensionView(const NewDir* dir)
{
    return unitsOf(dir->extensionChars, dir->extensionLength);
}

std::u16string NewDirStore::fileNameOfDir(const NewDir* dir)
{
    return std::u16string(fileNameView(dir));
}

std::u16string NewDirStore::pathNameOfDir(const NewDir* dir)
{
    return std::u16string(pathNameView(dir));
}

std::u16string NewDirStore::extensionOfDir(const NewDir* dir)
{
    return std::u16string(extensionView(dir));
}

void NewDirStore::setFileName(std::u16string_view name, NewDir* dir)
{
    storeUnits(name, kMaxNameUnits, dir->fileNameChars, dir->fileNameLength);
}

void NewDirStore::setFileName(std::string_view utf8Name, NewDir* dir)
{
    // The converted string is a temporary that lasts until this statement ends, long enough
    // because the units are copied.
    setFileName(Utf16::fromUtf8(utf8Name), dir);
}

void NewDirStore::setPathName(std::u16string_view path, NewDir* dir)
{
    storeUnits(path, kMaxNameUnits, dir->pathNameChars, dir->pathNameLength);
}

void NewDirStore::setPathName(std::string_view utf8Path, NewDir* dir)
{
    setPathName(Utf16::fromUtf8(utf8Path), dir);
}

void NewDirStore::setExtension(std::u16string_view extension, NewDir* dir)
{
    storeUnits(extension, kMaxExtensionUnits, dir->extensionChars, dir->extensionLength);
}

void NewDirStore::setExtension(std::string_view utf8Extension, NewDir* dir)
{
    setExtension(Utf16::fromUtf8(utf8Extension), dir);
}

// The cost grows with the index, so a loop over all children should use children() instead.
NewDir* NewDirStore::childAtIndex_(uint32_t index, const NewDir* dir)
{
    NewDirP* element = nodeLists::elementAt(dir->childrenList, dir->childrenArrayCount, index);
    return element ? element->dir : nullptr;
}

NewDir* NewDirStore::childAtIndexDeleted_(uint32_t index, const NewDir* dir)
{
    NewDirP* element = nodeLists::elementAt(dir->deletedChildrenList, dir->deletedChildrenArrayCount, index);
    return element ? element->dir : nullptr;
}

// A direct array that is present grows with its list, so it never holds fewer entries.
void NewDirStore::addChild(NewDir* child, NewDir* dir)
{
    // The array is extended first, while the count still tells how many entries it has; the list
    // append then raises the count.
    if (dir->childrenDirectArray)
        nodeLists::appendToDirectArray(dir->childrenDirectArray, dir->childrenArrayCount, child);
    nodeLists::append(dir->childrenList, dir->childrenListTail, dir->childrenArrayCount, child);
}

void NewDirStore::addChildDeletedArray(NewDir* child, NewDir* dir)
{
    if (dir->deletedChildrenDirectArray)
        nodeLists::appendToDirectArray(dir->deletedChildrenDirectArray, dir->deletedChildrenArrayCount, child);
    nodeLists::append(dir->deletedChildrenList, dir->deletedChildrenListTail, dir->deletedChildrenArrayCount, child);
}

void NewDirStore::addChildUpdateBTree(NewDir* child, NewDir* dir)
{
    addChild(child, dir);
    // The key is taken now, so the child's fileID must be final before the call. A later change
    // would leave the child under its old identifier.
    if (dir->btree)
        dir->btree->insert(ItemType(child->fileID, child));
}

void NewDirStore::addChildAdvScan(NewDir* child, NewDir* dir)
{
    addChild(child, dir);
    if (dir->btreeAdvScan && child->fileType == kNewDirFolder)
        dir->btreeAdvScan->insert(ItemType(child->fileID, child));
}

void NewDirStore::removeChildAtIndex(uint32_t index, NewDir* dir)
{
    NewDirP* prev = nullptr;
    if (nodeLists::elementAt(dir->childrenList, dir->childrenArrayCount, index, &prev))
        removeChildElement(dir, prev, index);
}

// prev and index must describe the same place: the list is cut after prev, while the direct array
// is cut at index. The child is freed last, after every entry for it in the deleted view is gone.
// A caller walking the list must go on from prev, as the removed element no longer exists.
void NewDirStore::removeChildElement(NewDir* dir, NewDirP* prev, uint32_t index)
{
    // Unlinking lowers the count, but the array still has its old length and needs the count from
    // before.
    uint32_t countBefore = dir->childrenArrayCount;
    NewDirP* element = nodeLists::unlinkAfter(dir->childrenList, dir->childrenListTail, dir->childrenArrayCount, prev);
    if (!element)
        return;
    NewDir* child = element->dir;
    delete element;
    nodeLists::removeFromDirectArray(dir->childrenDirectArray, countBefore, index);

    // The deleted view holds the same nodes: drop the child there before it is freed.
    while (dir->deletedChildrenList && removeFromDeletedView(child, dir)) {
    }
    if (child)
        freeNDir(child);
}

// Nodes are compared by address, not by identifier. One match is removed per call, so the caller
// repeats until false comes back, which also clears a node listed twice.
bool NewDirStore::removeFromDeletedView(const NewDir* node, NewDir* dir)
{
    NewDirP* prev = nullptr;
    NewDirP* element = dir->deletedChildrenList;
    for (uint32_t k = 0; k < dir->deletedChildrenArrayCount && element; ++k) {
        if (element->dir == node) {
            uint32_t before = dir->deletedChildrenArrayCount;
            delete nodeLists::unlinkAfter(dir->deletedChildrenList, dir->deletedChildrenListTail,
                dir->deletedChildrenArrayCount, prev);
            nodeLists::removeFromDirectArray(dir->deletedChildrenDirectArray, before, k);
            return true;
        }
        prev = element;
        element = element->next;
    }
    return false;
}

// All four members move together; a tail left behind would send the next append to the other list.
// A second call restores the first arrangement. The nodes' own subfolders are not swapped.
void NewDirStore::swapChildrenArrayOfDir(NewDir* dir)
{
    std::swap(dir->childrenList, dir->deletedChildrenList);
    std::swap(dir->childrenListTail, dir->deletedChildrenListTail);
    std::swap(dir->childrenArrayCount, dir->deletedChildrenArrayCount);
    std::swap(dir->childrenDirectArray, dir->deletedChildrenDirectArray);
}

void NewDirStore::addDataExtStartBlock(uint64_t startBlock, uint32_t blockCount, NewDir* dir)
{
    auto* extent = new ExtP{startBlock, blockCount, nullptr};
    // link points at the pointer to fill, either the list head or the last next, so an empty list
    // needs no case of its own. Appending keeps the extents in the order they were added.
    ExtP** link = &dir->dataExtList;
    while (*link)
        link = &(*link)->next;
    *link = extent;
    ++dir->dataExtCount;
}

// The fragment's next must be null on entry: a chain behind it would be linked in too, while the
// count grows by only 1.
void NewDirStore::addDataExtComp(ExtCompP* fragment, NewDir* dir)
{
    ExtCompP** link = &dir->dataExtCompList;
    while (*link)
        link = &(*link)->next;
    *link = fragment;
    ++dir->dataExtCompCount;
}

// As with fragments, the extent must come with a null next to keep extCount right.
void NewDirStore::addDataExtCompEXTP(ExtP* extent, ExtCompP* fragment)
{
    ExtP** link = &fragment->extList;
    while (*link)
        link = &(*link)->next;
    *link = extent;
    ++fragment->extCount;
}

// childrenList is left alone, so its elements must be gone or handled before this call; dir is
// invalid afterwards.
void NewDirStore::freeNodeParts(NewDir* dir)
{
    delete[] dir->fileNameChars;
    delete[] dir->pathNameChars;
    delete[] dir->extensionChars;
    nodeLists::freeExtents(dir->dataExtList);
    for (ExtCompP* fragment = dir->dataExtCompList; fragment;) {
        ExtCompP* next = fragment->next;
        nodeLists::freeExtents(fragment->extList);
        delete fragment;
        fragment = next;
    }
    // Only the elements go here, since the nodes they point to are freed through childrenList.
    nodeLists::freeElements(dir->deletedChildrenList);
    nodeLists::freeDirectArray(dir->childrenDirectArray);
    nodeLists::freeDirectArray(dir->deletedChildrenDirectArray);
    delete dir;
}

// Frees depth first, children before their folder. For a folder A holding file b and then folder C
// with file d, the order is b, d, C, A. The stack holds one frame per open folder, so deep nesting
// uses heap memory rather than call stack.
void NewDirStore::freeNDir(NewDir* dir)
{
    // One frame per folder on the way down; a folder is freed once its children are.
    struct Frame {
        NewDir* dir;
        NewDirP* next;
        uint32_t remaining;
    };
    std::vector<Frame> stack;
    stack.push_back({dir, dir->childrenList, dir->childrenArrayCount});
    while (!stack.empty()) {
        Frame& top = stack.back();
        // The count and the null end both stop a list, whichever comes first.
        if (top.remaining == 0 || !top.next) {
            NewDir* done = top.dir;
            stack.pop_back();
            freeNodeParts(done);
            continue;
        }
        NewDirP* element = top.next;
        // The frame is moved on before anything is pushed, because push_back may relocate the
        // frames and leave top dangling.
        top.next = element->next;
        --top.remaining;
        NewDir* child = element->dir;
        delete element;
        if (!child)
            continue;
        // A child with nothing below it is freed at once, without a frame.
        if (child->childrenList && child->childrenArrayCount)
            stack.push_back({child, child->childrenList, child->childrenArrayCount});
        else
            freeNodeParts(child);
    }
}

// Descends through childrenList only; a folder found just in a deleted view gets no arrays of its
// own here.
void NewDirStore::fillChildrenDirectArrays(NewDir* dir)
{
    std::vector<NewDir*> pending{dir};
    while (!pending.empty()) {
        NewDir* folder = pending.back();
        pending.pop_back();
        // With both lists empty there is nothing to build or to descend into.
        if (folder->childrenArrayCount == 0 && folder->deletedChildrenArrayCount == 0)
            continue;
        nodeLists::buildDirectArray(folder->childrenDirectArray, folder->childrenList, folder->childrenArrayCount);
        nodeLists::buildDirectArray(
            folder->deletedChildrenDirectArray, folder->deletedChildrenList, folder->deletedChildrenArrayCount);
        // Every folder is built once whatever the order, so a plain stack serves.
        for (NewDir* child : children(folder))
            if (child && child->fileType == kNewDirFolder)
                pending.push_back(child);
    }
}
