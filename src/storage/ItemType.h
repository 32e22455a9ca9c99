#pragma once

#include "BTreeDirItem.h"

#include <cstdint>

// Item of BTreeTableClass: a tree node by its 32-bit identifier.
class ItemType : public BTreeDirItem<uint32_t> {
public:
    using BTreeDirItem::BTreeDirItem;
};
