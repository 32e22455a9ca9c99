#pragma once

#include "BTreeDirItem.h"

#include <cstdint>

// Item of BTreeTableClassUInt64_NDIR: a rebuilt folder by the 64-bit identifier its saved
// tree record carries.
class ItemTypeUInt64_NDIR : public BTreeDirItem<uint64_t> {
public:
    using BTreeDirItem::BTreeDirItem;
};
