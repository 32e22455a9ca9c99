#pragma once

#include "BTreeTable.h"
#include "NodeTypeUInt64_NDIR.h"

// Rebuilt folders by the 64-bit identifier of their saved tree record, while a snapshot
// is read back.
class BTreeTableClassUInt64_NDIR : public BTreeTable<ItemTypeUInt64_NDIR> {};
