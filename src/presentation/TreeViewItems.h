#pragma once

#include "NewDir.h"

#include <memory>

class NewDirViewHelper;

// The walks that make the view items of a shown tree and keep them, with the counts the
// outline reads, in step with the tree's current arrangement. Each walks depth first without
// recursion, in child order, through the current children lists; a tree is walked by one
// thread at a time, and not while the outline may read it.
class TreeViewItems {
public:
    // generateViewHelperFor:parent: makes the items of the node and of every node below it,
    // each joining its parent item's children array with its row, and counts the marks below
    // each node. With a parent (which must have an item) the node's item joins the parent's
    // item and the result is null; with none the caller owns the item (the tree's root item).
    static std::unique_ptr<NewDirViewHelper> generateViewHelperFor(NewDir* dir, NewDir* parent);

    // setParents: after a change of arrangement: every child's parent becomes the folder whose
    // current children hold it; each folder's size, file count and entry count are summed
    // from what lies below it; a folder with children is marked exactly when a node below it
    // is (a folder without keeps its mark); the marked counts are recounted and each item's
    // row becomes its place among the current children.
    static void setParents(NewDir* root);
};
