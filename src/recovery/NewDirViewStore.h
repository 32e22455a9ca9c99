#pragma once

#include "NewDirStore.h"

#include <cstdint>
#include <memory>

// The node store as the controller uses it while a tree is read back from a file, shown,
// marked and freed. It shares the store's operations and differs where named below: its
// index lookups read the direct arrays, and its appends can keep them in step.
class NewDirViewStore : public NewDirStore {
public:
    // The child at the index from the direct array (from the list while there is no array);
    // null when the index is not below the count.
    static NewDir* childAtIndex_(uint32_t index, const NewDir* dir);
    static NewDir* childAtIndexDeleted_(uint32_t index, const NewDir* dir);
    // The same found by walking the list.
    static NewDir* childAtIndexOrig_(uint32_t index, const NewDir* dir) { return NewDirStore::childAtIndex_(index, dir); }
    static NewDir* childAtIndexDeletedOrig_(uint32_t index, const NewDir* dir)
    {
        return NewDirStore::childAtIndexDeleted_(index, dir);
    }

    // Append to the list and to the direct array when there is one; forViewingTree makes
    // one first (holding the children listed before). Arrays grow by doubling, so reading
    // back a folder of a million children stays linear. The child's pndirPointer is not set.
    static void addChild(NewDir* child, bool forViewingTree, NewDir* dir);
    static void addChildDeletedArray(NewDir* child, bool forViewingTree, NewDir* dir);

    // Whether the node is one of the folder's children (of its deleted-view list).
    static bool dirIsChildOfDir(const NewDir* node, const NewDir* dir);
    static bool dirIsDeletedChildOfDir(const NewDir* node, const NewDir* dir);
    // Unlinks the node's element from the folder's deleted-view list (and direct array) and
    // frees the element, not the node; nothing when it is not there.
    static void removeDir(const NewDir* node, NewDir* dir);

    // Frees the node as NewDirStore::freeNDir does and clears the reference; nothing when
    // it is already null.
    static void freeNDir(NewDir** ref);
    // Frees the node's strings and the node only, and clears the reference.
    static void freeOnlyNDir(NewDir** ref);
    // Frees a folder of the file-type view, whose children belong to the main tree: its
    // strings, the elements of both lists, its direct arrays and the node; clears the
    // reference.
    static void freeOnlyFileTypesNDir(NewDir** ref);
    // A folder that lists nodes of another tree, owned alone and freed so.
    struct FreeOnlyFileTypesNDir {
        void operator()(NewDir* dir) const { freeOnlyFileTypesNDir(&dir); }
    };
    using OwnedHolder = std::unique_ptr<NewDir, FreeOnlyFileTypesNDir>;

    // The number of marked nodes (files and folders) below the node at every depth, the
    // node itself not counted; 0 when its childrenCount is 0. Main thread only: it counts in
    // childrenSelectedGlobal.
    static uint32_t childrenSelectedOfDir(const NewDir* dir);
    // Adds to childrenSelectedGlobal the marked nodes among at most length elements of the
    // list and below each of them.
    static void countChildrenSelectedInArray(const NewDirP* head, uint32_t length);
};

extern uint32_t childrenSelectedGlobal;
