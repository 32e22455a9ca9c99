#include "TreeViewItems.h"

#include "CheckController.h"
#include "NewDirStore.h"
#include "NewDirViewHelper.h"

#include <vector>

namespace {

// A folder's place in a post-order walk of the current children.
struct Frame {
    NewDir* dir;
    NewDirP* next;
    uint32_t remaining;
    uint32_t row;
};

// Visits every node below root (and root itself last) after its children: enter(child, row)
// as a child is reached, leave(dir) once everything below it was left.
template <class Enter, class Leave>
void walkPostOrder(NewDir* root, Enter enter, Leave leave)
{
    std::vector<Frame> stack{{root, root->childrenList, root->childrenArrayCount, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.remaining == 0 || !top.next) {
            NewDir* finished = top.dir;
            stack.pop_back();
            leave(finished);
            continue;
        }
        NewDir* child = top.next->dir;
        top.next = top.next->next;
        --top.remaining;
        if (!child)
            continue;
        uint32_t row = top.row++;
        enter(child, top.dir, row);
        stack.push_back({child, child->childrenList, child->childrenArrayCount, 0});
    }
}

} // namespace

std::unique_ptr<NewDirViewHelper> TreeViewItems::generateViewHelperFor(NewDir* dir, NewDir* parent)
{
    auto item = std::make_unique<NewDirViewHelper>(dir);
    NewDirViewHelper* made = item.get();
    std::unique_ptr<NewDirViewHelper> result;
    if (parent) {
        auto& siblings = parent->viewHelper->initChildrenArray();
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
            if (dir->childrenArrayCount != 0)
                dir->selected = dir->childrenSelectedCount > 0 ? 1 : 0;
        });
}
