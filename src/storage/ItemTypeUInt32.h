#pragma once

#include "BTreeKeyItem.h"

#include <cstdint>

// Item of BTreeTableClassUInt32, a set of 64-bit numbers (the name notwithstanding) with a
// hit count: every lookup that finds the item adds 1 to retrieveCount.
class ItemTypeUInt32 : public BTreeKeyItem<uint64_t> {
public:
    using BTreeKeyItem::BTreeKeyItem;

    uint32_t retrieveCount() const { return retrieveCount_; }
    void setRetrieveCount(uint32_t count) { retrieveCount_ = count; }

private:
    uint32_t retrieveCount_ = 0;
};
