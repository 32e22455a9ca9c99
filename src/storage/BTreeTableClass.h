#pragma once

#include "BTreeTable.h"
#include "NodeType.h"

// Tree nodes by their 32-bit identifier: the volume's folder indexes and the controller's
// while it reads tree records back.
class BTreeTableClass : public BTreeTable<ItemType> {
public:
    using BTreeTable::numItems;
};
