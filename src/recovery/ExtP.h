#pragma once

#include <cstdint>

// One data extent: a run of blocks of the node's extents.
struct ExtP {
    uint32_t startBlock = 0;
    uint32_t blockCount = 0;
    ExtP* next = nullptr;
};
