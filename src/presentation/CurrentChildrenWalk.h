#pragma once

#include "NewDir.h"

#include <cstdint>
#include <vector>

// Walks the first length elements of a children list and, below each element that descend()
// accepts, its current children (childrenList, childrenArrayCount), depth first in child
// order and without recursion. enter(child, parent, row) comes as a child is reached (parent
// null for the given list), leave(child) once everything below an accepted child was left.
template <class Descend, class Enter, class Leave>
void walkCurrentChildren(NewDirP* list, uint32_t length, Descend descend, Enter enter, Leave leave)
{
    struct Frame {
        NewDir* dir;
        NewDirP* next;
        uint32_t remaining;
        uint32_t row;
    };
    std::vector<Frame> stack{{nullptr, list, length, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.remaining == 0 || !top.next) {
            NewDir* finished = top.dir;
            stack.pop_back();
            if (finished)
                leave(finished);
            continue;
        }
        NewDir* child = top.next->dir;
        top.next = top.next->next;
        --top.remaining;
        if (!child)
            continue;
        uint32_t row = top.row++;
        NewDir* parent = top.dir;
        enter(child, parent, row);
        if (descend(child))
            stack.push_back({child, child->childrenList, child->childrenArrayCount, 0});
    }
}
