#pragma once

#include "NewDir.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The view item of one node of the recovered tree in the tree outline. It caches the name
// and the extension; every other value is read from the node when it is asked for, so a
// change in the node shows at the next redraw. Making an item points the node at it; the
// item never frees its node, and releasing it releases the items of its children array.
// Main thread only, like the outline that reads it.
class NewDirViewHelper {
public:
    // initWithNewDir: the node's name (when it has one) and its extension.
    explicit NewDirViewHelper(NewDir* newDir);
    // initWithNewDir:appendChildrenArrayCount: an extension folder of the file-types view,
    // named by the caller (setFileName).
    NewDirViewHelper(NewDir* newDir, bool appendChildrenArrayCount);
    // Releases the children's items, however deep the tree, without recursion.
    ~NewDirViewHelper();
    NewDirViewHelper(const NewDirViewHelper&) = delete;
    NewDirViewHelper& operator=(const NewDirViewHelper&) = delete;

    // The extension of a name: the text after its last "."; a name without "." is its own
    // extension, and one that ends in "." (or is empty) has none (a null string). Case kept.
    static QString extensionOf(const QString& name);

    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }
    // A null string when there is none.
    const QString& extension() const { return extension_; }
    NewDir* newDir() const { return newDir_; }
    // Re-points the item only; the node is not told.
    void setNewDir(NewDir* newDir) { newDir_ = newDir; }
    bool appendChildrenArrayCount() const { return appendChildrenArrayCount_; }
    void setAppendChildrenArrayCount(bool flag) { appendChildrenArrayCount_ = flag; }

    using ChildrenArray = std::vector<std::unique_ptr<NewDirViewHelper>>;
    ChildrenArray& initChildrenArray() { return childrenArray_; }
    const ChildrenArray& childrenArray() const { return childrenArray_; }

    // The position of the item among its parent's current children, which the outline's
    // parent index names; kept by the walks that make and rearrange the tree.
    uint32_t row() const { return row_; }
    void setRow(uint32_t row) { row_ = row; }

    // The node of the child at the index of the current children; null past the count.
    NewDir* childAtIndex_(uint32_t index) const;
    uint32_t childrenArrayCount() const { return newDir_->childrenArrayCount; }
    bool expandable() const { return childrenArrayCount() != 0; }
    uint32_t childrenCount() const { return newDir_->childrenCount; }
    // The marked nodes below, from the count marking keeps; 0 when nothing lies below.
    uint32_t childrenSelected() const;

    uint16_t fileType() const { return newDir_->fileType; }
    uint64_t fileSize() const { return newDir_->fileSize; }
    uint32_t fileCount() const { return newDir_->fileCount; }
    uint32_t createDate() const { return newDir_->createDate; }
    uint32_t modDate() const { return newDir_->modDate; }
    uint8_t selected() const { return newDir_->selected; }
    uint8_t deleted() const { return newDir_->deleted; }
    uint8_t complete() const { return newDir_->complete; }
    uint8_t isFATEntry() const { return newDir_->isFATEntry; }
    NewDir* pndirPointer() const { return newDir_->pndirPointer; }

private:
    NewDir* newDir_;
    ChildrenArray childrenArray_;
    QString fileName_;
    QString extension_;
    uint32_t row_ = 0;
    bool appendChildrenArrayCount_ = false;
};
