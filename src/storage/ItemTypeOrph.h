#pragma once

#include "BTreeDirItem.h"

#include <cstdint>

// Item of BTreeTableClassOrph: a catalog entry whose parent folder was not known when it was
// read, with the two marks of the orphan passes.
class ItemTypeOrph : public BTreeDirItem<uint32_t> {
public:
    using BTreeDirItem::BTreeDirItem;

    bool alreadyPolled() const { return alreadyPolled_; }
    void setAlreadyPolled(bool polled) { alreadyPolled_ = polled; }
    bool parentFoundInBtree() const { return parentFoundInBtree_; }
    void setParentFoundInBtree(bool found) { parentFoundInBtree_ = found; }

private:
    bool alreadyPolled_ = false;
    bool parentFoundInBtree_ = false;
};
