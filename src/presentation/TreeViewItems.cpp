/*
 * Makes and refreshes view items through one shared walk that takes an enter step on the way down
 * and a leave step on the way up. Items, rows and parent links are set on entering, so a folder is
 * ready before its children reach it. Marked counts and folder sums are set on leaving, when the
 * values of the children they are read from are already final.
 */
#include "TreeViewItems.h"

#include "CheckController.h"
#include "CurrentChildrenWalk.h"
#include "NewDirStore.h"
#include "NewDirViewHelper.h"

namespace {

// Post-order over the node and everything below it in the current arrangement.
template <class Enter, class Leave>
void walkPostOrder(NewDir* root, Enter enter, Leave leave)
{
    // The walk passes a null parent for the root's own children, so the root stands in for it. The
    // root is never entered and is left last.
    walkCurrentChildren(
        root->childrenList, root->childrenArrayCount, [](const NewDir*) { return true; },
        [&](NewDir* child, NewDir* parent, uint32_t row) { enter(child, parent ? parent : root, row); }, leave);
    leave(root);
}

} // namespace

std::unique_ptr<NewDirViewHelper> TreeViewItems::generateViewHelperFor(NewDir* dir, NewDir* parent)
{
    auto item = std::make_unique<NewDirViewHelper>(dir);
    NewDirViewHelper* made = item.get();
    std::unique_ptr<NewDirViewHelper> result;
    if (parent) {
        auto& siblings = parent->viewHelper->initChildrenArray();
        // The row is the sibling count before the push: with three siblings present the new item
        // gets row 3.
        made->setRow(static_cast<uint32_t>(siblings.size()));
        siblings.push_back(std::move(item));
    } else {
        result = std::move(item);
    }
    walkPostOrder(
        dir,
        [](NewDir* child, NewDir* folder, uint32_t row) {
            auto childItem = std::make_unique<NewDirViewHelper>(child);
            childItem->setRow(row);
            folder->viewHelper->initChildrenArray().push_back(std::move(childItem));
        },
        [](NewDir* finished) { CheckController::recountChildrenSelected(finished); });
    return result;
}

void TreeViewItems::setParents(NewDir* root)
{
    walkPostOrder(
        root,
        [](NewDir* child, NewDir* folder, uint32_t row) {
            child->pndirPointer = folder;
            if (child->viewHelper)
                child->viewHelper->setRow(row);
        },
        [](NewDir* dir) {
            uint64_t size = 0;
            uint32_t files = 0;
            uint32_t entries = 0;
            CheckController::recountChildrenSelected(dir);
            if (dir->fileType != kNewDirFolder)
                return;
            for (NewDir* child : NewDirStore::children(dir)) {
                if (!child)
                    continue;
                // A folder holding a 10-byte file and a subfolder with two 5-byte files gets size
                // 20, 3 files and 4 entries, because the subfolder counts itself as well as its
                // contents.
                if (child->fileType == kNewDirFolder) {
                    size += child->fileSize;
                    files += child->fileCount;
                    entries += child->childrenCount + 1;
                } else if (child->fileType == kNewDirFile) {
                    size += child->fileSize;
                    files += 1;
                    entries += 1;
                }
            }
            dir->fileSize = size;
            dir->fileCount = files;
            dir->childrenCount = entries;
            // Set on the way up, so this mark is settled before the parent folder recounts its
            // own.
            if (dir->childrenArrayCount != 0)
                dir->selected = dir->childrenSelectedCount > 0 ? 1 : 0;
        });
}
