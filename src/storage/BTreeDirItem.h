#pragma once

#include "BTreeKeyItem.h"

struct NewDir;

// An item that leads from its key to a recovered-tree node. The node belongs to the tree;
// the index never frees it.
template <class K>
class BTreeDirItem : public BTreeKeyItem<K> {
public:
    BTreeDirItem() = default;
    BTreeDirItem(K key, NewDir* dir) : BTreeKeyItem<K>(key), dir_(dir) {}

    NewDir* dir() const { return dir_; }
    void setNDIRPtr(NewDir* dir) { dir_ = dir; }

private:
    NewDir* dir_ = nullptr;
};
