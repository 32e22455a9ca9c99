#pragma once

#include <cstdint>

// One data extent: a run of blocks of the node's extents. The start is wide so that a file
// carved past the first 2^32 sectors of a large disk keeps its place; tree records hold 32
// bits and leave such a node out (TreeRecordWriter::fitsRecord).
struct ExtP {
    uint64_t startBlock = 0;
    uint32_t blockCount = 0;
    ExtP* next = nullptr;
};
