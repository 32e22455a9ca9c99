#include "CheckController.h"

#include "NewDirStore.h"

#include <vector>

void CheckController::setSelected()
{
    if (flag_ != 0 && flag_ != 1)
        return;
    NewDir* dir = hdir_;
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
        change += (ancestor->selected == 1 ? 1 : 0) - (wasMarked ? 1 : 0);
    }
}

uint32_t CheckController::markAllChildrenDirArray(NewDirP* list, uint32_t length, uint8_t value)
{
    // Depth first without recursion: a frame per folder entered, whose count is finished
    // when its list is.
    struct Frame {
        NewDir* dir; // null for the list the call was given
        NewDirP* next;
        uint32_t remaining;
        int64_t marked;
    };
    std::vector<Frame> stack{{nullptr, list, length, 0}};
    for (;;) {
        Frame& top = stack.back();
        if (top.remaining == 0 || !top.next) {
            int64_t marked = top.marked;
            NewDir* finished = top.dir;
            stack.pop_back();
            if (!finished)
                return static_cast<uint32_t>(marked);
            finished->childrenSelectedCount = static_cast<uint32_t>(marked);
            stack.back().marked += markedAtAndBelow(finished);
            continue;
        }
        NewDir* child = top.next->dir;
        top.next = top.next->next;
        --top.remaining;
        if (!child)
            continue;
        child->selected = value;
        if (child->childrenCount != 0)
            stack.push_back({child, child->childrenList, child->childrenArrayCount, 0});
        else
            top.marked += markedAtAndBelow(child);
    }
}

void CheckController::recountChildrenSelected(NewDir* dir)
{
    int64_t marked = 0;
    for (const NewDir* child : NewDirStore::children(dir))
        if (child)
            marked += markedAtAndBelow(child);
    dir->childrenSelectedCount = static_cast<uint32_t>(marked);
}
