/*
 * Marks or unmarks a node in two passes: down through its current children, then up through its
 * ancestors. Both keep each node's childrenSelectedCount in step with the marks, so the way up
 * needs only the kept counts and never walks siblings.
 */
#include "CheckController.h"

#include "CurrentChildrenWalk.h"
#include "NewDirStore.h"

void CheckController::setSelected()
{
    if (flag_ != 0 && flag_ != 1)
        return;
    NewDir* dir = hdir_;
    // Taken before any mark changes, since the difference is what the ancestors must be told.
    int64_t before = markedAtAndBelow(dir);
    dir->selected = flag_;
    if (dir->childrenCount != 0)
        dir->childrenSelectedCount = markAllChildrenDirArray(dir->childrenList, dir->childrenArrayCount, flag_);
    // What each ancestor's count changes by, growing as marks above change too.
    int64_t change = markedAtAndBelow(dir) - before;
    for (NewDir* ancestor = dir->pndirPointer; ancestor; ancestor = ancestor->pndirPointer) {
        bool wasMarked = ancestor->selected == 1;
        ancestor->childrenSelectedCount = static_cast<uint32_t>(ancestor->childrenSelectedCount + change);
        if (flag_ == 1)
            ancestor->selected = 1;
        else if (childrenSelectedOfDir(ancestor) == 0)
            ancestor->selected = 0;
        // An ancestor whose own mark flips counts for the nodes above it as well. Marking a leaf
        // under two unmarked folders adds 1 to the parent's count, then 2 to the grandparent's:
        // the leaf and the parent.
        change += (ancestor->selected == 1 ? 1 : 0) - (wasMarked ? 1 : 0);
    }
}

uint32_t CheckController::markAllChildrenDirArray(NewDirP* list, uint32_t length, uint8_t value)
{
    // The recount runs as a node is left, when the counts of everything below it are already new;
    // doing it on entering would add up old ones.
    walkCurrentChildren(
        list, length, [](const NewDir* child) { return child->childrenCount != 0; },
        [value](NewDir* child, NewDir*, uint32_t) { child->selected = value; }, recountChildrenSelected);
    int64_t marked = 0;
    uint32_t counted = 0;
    for (const NewDirP* element = list; element && counted < length; element = element->next, ++counted)
        if (element->dir)
            marked += markedAtAndBelow(element->dir);
    return static_cast<uint32_t>(marked);
}

void CheckController::recountChildrenSelected(NewDir* dir)
{
    int64_t marked = 0;
    for (const NewDir* child : NewDirStore::children(dir))
        if (child)
            marked += markedAtAndBelow(child);
    dir->childrenSelectedCount = static_cast<uint32_t>(marked);
}
