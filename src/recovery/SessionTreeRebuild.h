#pragma once

#include "NewDirStore.h"

// The tree of a session file, rebuilt into fresh nodes before it is shown: the counts, sizes
// and folder paths of the copy are computed anew, not taken from the file. Each pass walks
// without recursion; one thread at a time.
class SessionTreeRebuild {
public:
    // setSelectedVolumeDirRoot:generateViewHelpers:'s tree: a new folder "Root" (path "1",
    // fileID 2, parentID 1, with the sectorsPerBlock and the mark of the root read) holding
    // a copy of everything below the root read, which is freed; then the deleted-children
    // lists are filled. The caller makes the view items.
    static NewDirStore::OwnedTree setSelectedVolumeDirRoot(NewDirStore::OwnedTree read, bool forViewingTree);

    // readFromDir:addToDir:forViewingTree: copies the source's children, and everything below
    // them, under destination, in the order of the source's lists. A file keeps its name,
    // size, extents, dates, flags and mark; a folder its name, flags and mark, and gets the
    // path "<destination's path>/<destination's name>". Every folder of the copy, and
    // destination and the folders above it, count the entries, files and bytes the copy
    // puts below them; a deleted file marks each of them deleted. Identifiers, dates of
    // folders and "complete" are not copied. Entries of neither kind are left out.
    static void readFromDir(const NewDir* source, NewDir* destination, bool forViewingTree);

    // rearrangeDeletedTree:forViewingTree: fills the deleted-children lists of folder and of
    // every folder below it with their children whose deleted is 1, in child order; with the
    // flag through the direct arrays, which the deleted direct arrays follow.
    static void rearrangeDeletedTree(NewDir* folder, bool forViewingTree);
};
