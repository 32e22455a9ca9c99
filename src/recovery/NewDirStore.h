#pragma once

#include "NewDir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The node store of the recovered tree as the scans use it: creating, naming, linking,
// indexing, counting and freeing NewDir structures. No operation reads a device, takes a
// lock or fails; node arguments are never null. One thread changes a tree at a time.
class NewDirStore {
public:
    // Names, paths and extensions. A setter keeps the units before the first U+0000, at most
    // 65535 (name, path) or 255 (extension) of them; an empty string leaves none. Getters
    // give an empty string when the node has none.
    static std::u16string fileNameOfDir(const NewDir* dir);
    static void setFileName(std::u16string_view name, NewDir* dir);
    static void setFileName(std::string_view utf8Name, NewDir* dir);
    static std::u16string pathNameOfDir(const NewDir* dir);
    static void setPathName(std::u16string_view path, NewDir* dir);
    static void setPathName(std::string_view utf8Path, NewDir* dir);
    static std::u16string extensionOfDir(const NewDir* dir);
    static void setExtension(std::u16string_view extension, NewDir* dir);
    static void setExtension(std::string_view utf8Extension, NewDir* dir);
    // The node's own units, without a copy; valid until the string is set again.
    static std::u16string_view fileNameView(const NewDir* dir);
    static std::u16string_view pathNameView(const NewDir* dir);
    static std::u16string_view extensionView(const NewDir* dir);

    // The child at the index of childrenList (deletedChildrenList), walking the list; null
    // when the index is not below the count.
    static NewDir* childAtIndex_(uint32_t index, const NewDir* dir);
    static NewDir* childAtIndexDeleted_(uint32_t index, const NewDir* dir);

    // Append at the end of childrenList (deletedChildrenList); the count grows by 1, and a
    // direct array that is present grows with it.
    static void addChild(NewDir* child, NewDir* dir);
    static void addChildDeletedArray(NewDir* child, NewDir* dir);

    // Append as addChild; then, when the folder has a btree, index the child there under its
    // fileID (addChildAdvScan: in btreeAdvScan, folder children only).
    static void addChildUpdateBTree(NewDir* child, NewDir* dir);
    static void addChildAdvScan(NewDir* child, NewDir* dir);

    // Frees the child at the index with its whole subtree; nothing when the index is not
    // below childrenArrayCount. The child also leaves the deleted-view list and the direct
    // arrays when it is there, so that no list or array keeps a freed node.
    static void removeChildAtIndex(uint32_t index, NewDir* dir);
    // Exchanges childrenList with deletedChildrenList, with their counts and direct arrays.
    static void swapChildrenArrayOfDir(NewDir* dir);

    // Extents: a new extent at the end of dataExtList; a fragment (taken over) at the end of
    // dataExtCompList; an extent (taken over) at the end of a fragment's extList.
    static void addDataExtStartBlock(uint64_t startBlock, uint32_t blockCount, NewDir* dir);
    static void addDataExtComp(ExtCompP* fragment, NewDir* dir);
    static void addDataExtCompEXTP(ExtP* extent, ExtCompP* fragment);

    // Frees the node and everything it owns, its subtree included, without recursion.
    // Nodes of the deleted-view lists are freed once, through childrenList.
    static void freeNDir(NewDir* dir);
    // A tree, or a node not linked into one yet, that has one owner and goes with it; a
    // flow that hands a tree on (to the views, which free it behind a sheet) releases it.
    struct FreeNDir {
        void operator()(NewDir* dir) const
        {
            if (dir)
                freeNDir(dir);
        }
    };
    using OwnedTree = std::unique_ptr<NewDir, FreeNDir>;
    // Builds the direct arrays of the node and of every folder below it, replacing any
    // built before.
    static void fillChildrenDirectArrays(NewDir* dir);

    // Iteration over a child list in list order, stopping at the count or a null next: a
    // walk over every child without the cost of an index lookup per child.
    class ChildRange {
    public:
        class Iterator {
        public:
            Iterator(NewDirP* element, uint32_t remaining) : element_(remaining ? element : nullptr), remaining_(remaining) {}
            NewDir* operator*() const { return element_->dir; }
            Iterator& operator++()
            {
                element_ = --remaining_ ? element_->next : nullptr;
                return *this;
            }
            bool operator==(const Iterator& other) const { return element_ == other.element_; }

        private:
            NewDirP* element_;
            uint32_t remaining_;
        };
        ChildRange(NewDirP* head, uint32_t count) : head_(head), count_(count) {}
        Iterator begin() const { return {head_, count_}; }
        Iterator end() const { return {nullptr, 0}; }

    private:
        NewDirP* head_;
        uint32_t count_;
    };
    static ChildRange children(const NewDir* dir) { return {dir->childrenList, dir->childrenArrayCount}; }
    static ChildRange deletedChildren(const NewDir* dir) { return {dir->deletedChildrenList, dir->deletedChildrenArrayCount}; }

    // Removes the element after prev (the head when prev is null), which stands at index, as
    // removeChildAtIndex does: for passes that walk the list and remove as they go.
    static void removeChildElement(NewDir* dir, NewDirP* prev, uint32_t index);

protected:
    // Unlinks and frees the node's element of the folder's deleted-view list (and drops it
    // from the deleted direct array); false when the node is not there.
    static bool removeFromDeletedView(const NewDir* node, NewDir* dir);
    // Frees what the node owns apart from its children, then the node.
    static void freeNodeParts(NewDir* dir);
};
