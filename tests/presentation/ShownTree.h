#pragma once

#include "NewDirViewHelper.h"
#include "TestTrees.h"
#include "TreePostProcessing.h"
#include "TreeViewItems.h"

#include <memory>

// A small recovered tree as a scan leaves it (counts, deleted lists, direct arrays) with its
// view items:
//
//   Root
//     Documents/        report.txt (1,500,000 bytes, HFS+ dates), notes. (FAT dates)
//     Photos/ deleted   IMG_0001.JPG deleted, IMG_0002.JPG deleted, Old/ deleted (a.jpg deleted)
//     README            2,000 bytes
//     Empty/
struct ShownTree {
    ShownTree()
    {
        NewDir* r = root.get();
        documents = addFolder(r, u"Documents");
        report = addFile(documents, u"report.txt", 1500000);
        report->modDate = 3319279509u; // 2009-03-07 14:05:09 GMT
        report->createDate = 1;
        report->complete = 1;
        notes = addFile(documents, u"notes.", 700);
        notes->isFATEntry = 1;
        notes->modDate = fatValue(2007, 3, 9, 8, 5, 10);
        photos = addFolder(r, u"Photos");
        img1 = addFile(photos, u"IMG_0001.JPG", 4000, 1);
        img2 = addFile(photos, u"IMG_0002.JPG", 6000, 1);
        img2->complete = 2;
        old = addFolder(photos, u"Old");
        oldFile = addFile(old, u"a.jpg", 10, 1);
        readme = addFile(r, u"README", 2000);
        empty = addFolder(r, u"Empty");
        TreePostProcessing::rearrangeTreeFromDir(r);
        TreePostProcessing::rearrangeDeletedTree(r);
        NewDirStore::fillChildrenDirectArrays(r);
        rootItem = TreeViewItems::generateViewHelperFor(r, nullptr);
    }

    // A tree is freed through its full lists, which hold every node.
    ~ShownTree()
    {
        if (root)
            arrange(root.get(), false);
    }

    // A folder's arrangement: its deleted children in the children place, or all of them, for it
    // and every folder below that holds any.
    static void arrange(NewDir* dir, bool deletedOnly)
    {
        if ((dir->showDeletedOnly != 0) != deletedOnly) {
            NewDirStore::swapChildrenArrayOfDir(dir);
            dir->showDeletedOnly = deletedOnly ? 1 : 0;
        }
        if (deletedOnly) {
            for (NewDir* child : NewDirStore::deletedChildren(dir))
                if (child->childrenArrayCount != 0)
                    arrange(child, true);
        } else {
            for (NewDir* child : NewDirStore::children(dir))
                if (child->deletedChildrenArrayCount != 0)
                    arrange(child, false);
        }
    }

    static uint32_t fatValue(int year, int month, int day, int hour, int minute, int seconds)
    {
        uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
        uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (seconds / 2));
        return date << 16 | time;
    }

    Tree root = makeRoot();
    NewDir* documents;
    NewDir* report;
    NewDir* notes;
    NewDir* photos;
    NewDir* img1;
    NewDir* img2;
    NewDir* old;
    NewDir* oldFile;
    NewDir* readme;
    NewDir* empty;
    std::unique_ptr<NewDirViewHelper> rootItem;
};
