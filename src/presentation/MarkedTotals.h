#pragma once

#include "NewDir.h"

#include <cstdint>

// The totals of the marked files of a shown tree: their bytes and their number. Marked
// folders add nothing themselves.
struct MarkedTotals {
    uint64_t markedData = 0;
    uint32_t markedFiles = 0;

    // Adds a marked file, and walks the children of a node that has entries and children
    // (through its current children), without recursion.
    void countMarkedDir(const NewDir* dir);
};
