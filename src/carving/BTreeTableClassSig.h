#pragma once

#include "BTreeTable.h"
#include "NodeTypeSig.h"

// The signatures of one signature group by their header value. Inserting a second
// signature with a header already present stores nothing and appends a copy of it to the
// stored signature's extraExts; a lookup never merges.
class BTreeTableClassSig : public BTreeTable<ItemTypeSig> {};
