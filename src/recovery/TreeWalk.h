#pragma once

#include "NewDir.h"

#include <cstdint>
#include <vector>

// Walks a tree in the order of a recursive pass, without recursion: enter(F) handles folder
// F and answers whether to look at its children; then each child C of F's list (as F's
// list stands after enter, in list order) for which descend(C) holds is walked the same
// way; leave(F, parent) runs once F's subtree is done (parent null for the start folder).
template <class Enter, class Descend, class Leave>
void walkTree(NewDir* start, Enter&& enter, Descend&& descend, Leave&& leave)
{
    struct Frame {
        NewDir* dir;
        NewDirP* next;
        uint32_t remaining;
    };
    std::vector<Frame> stack;
    auto push = [&](NewDir* dir) {
        if (enter(dir))
            stack.push_back({dir, dir->childrenList, dir->childrenArrayCount});
        else
            stack.push_back({dir, nullptr, 0});
    };
    push(start);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.remaining == 0 || !top.next) {
            NewDir* done = top.dir;
            stack.pop_back();
            leave(done, stack.empty() ? nullptr : stack.back().dir);
            continue;
        }
        NewDir* child = top.next->dir;
        top.next = top.next->next;
        --top.remaining;
        if (child && descend(child))
            push(child);
    }
}
