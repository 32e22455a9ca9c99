#pragma once

#include <cstdint>

struct ExtP;

// Extents found in the journal that start at a file-relative block and are not yet joined
// to the node's data extents.
struct ExtCompP {
    uint32_t startBlock = 0;
    uint32_t extCount = 0;
    ExtP* extList = nullptr;
    ExtCompP* next = nullptr;
};
