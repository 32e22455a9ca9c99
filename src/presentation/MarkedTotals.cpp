/*
 * Walks a tree with an explicit stack and adds to the totals without resetting them, so several
 * calls accumulate.
 */
#include "MarkedTotals.h"

#include "NewDirStore.h"

#include <vector>

// dir must not be null; only null children are skipped.
void MarkedTotals::countMarkedDir(const NewDir* dir)
{
    std::vector<const NewDir*> pending{dir};
    while (!pending.empty()) {
        const NewDir* node = pending.back();
        pending.pop_back();
        if (node->fileType == kNewDirFile && node->selected == 1) {
            markedData += node->fileSize;
            ++markedFiles;
        }
        if (node->childrenCount != 0 && node->childrenArrayCount != 0)
            for (const NewDir* child : NewDirStore::children(node))
                if (child)
                    pending.push_back(child);
    }
}
