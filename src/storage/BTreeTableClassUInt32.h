#pragma once

#include "BTreeTable.h"
#include "NodeTypeUInt32.h"

// A set of 64-bit numbers (sectors, blocks, dates) with a hit count per number: each
// lookup that finds a number adds 1 to its item's retrieveCount.
class BTreeTableClassUInt32 : public BTreeTable<ItemTypeUInt32> {
public:
    using BTreeTable::numItems;
};
