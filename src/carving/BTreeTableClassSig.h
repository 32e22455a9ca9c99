#pragma once

#include "Archivable.h"
#include "BTreeTable.h"
#include "NodeTypeSig.h"

// The signatures of one signature group by their header value. Inserting a second
// signature with a header already present stores nothing and appends a copy of it to the
// stored signature's extraExts; a lookup never merges. It stands in its group's record
// ("Signature BTree") and is never archived.
class BTreeTableClassSig : public BTreeTable<ItemTypeSig>, public Archivable {
public:
    std::string className() const override { return "BTreeTableClassSig"; }
    void encodeWithCoder(KeyedArchiver&) const override {}
};
