#pragma once

#include "NewDir.h"

#include <cstdint>

// One change of marks in the recovered tree, made for a click (or a find's mark-all) and
// dropped after it has run. Marking a node marks everything shown below it and every node
// above it; unmarking clears everything shown below it and each node above it that has
// nothing marked left below. The marked counts of the nodes (childrenSelectedCount) change
// with the marks, so after a run every folder with children in the current arrangement is
// marked exactly when a node below it is. Counts are the run's own, so two runs on two trees
// may go on side by side; the tree itself belongs to one thread at a time.
class CheckController {
public:
    // initWithDir:flag: flag 1 marks, 0 unmarks, any other value changes nothing.
    CheckController(NewDir* hdir, uint8_t flag) : hdir_(hdir), flag_(flag) {}

    NewDir* hdir() const { return hdir_; }
    uint8_t flag() const { return flag_; }

    void run() { setSelected(); }
    void setSelected();

    // Sets the mark of the first length children of the list to value and, below each that
    // has entries below it, of everything its current children lists hold. Each node passed
    // gets its marked count anew; the result is the marked nodes among and below the
    // elements.
    uint32_t markAllChildrenDirArray(NewDirP* list, uint32_t length, uint8_t value);

    // The number of marked nodes anywhere below the node through the current children lists,
    // 0 when it has no entries below it: the node's kept count, with no walk.
    static uint32_t childrenSelectedOfDir(const NewDir* dir)
    {
        return dir->childrenCount == 0 ? 0 : dir->childrenSelectedCount;
    }

    // The node itself when marked, and the marked nodes below it: what it adds to its
    // parent's count.
    static int64_t markedAtAndBelow(const NewDir* dir) { return (dir->selected == 1 ? 1 : 0) + dir->childrenSelectedCount; }
    // Sets the node's marked count from its current children's marks and counts.
    static void recountChildrenSelected(NewDir* dir);

private:
    NewDir* hdir_;
    uint8_t flag_;
};
