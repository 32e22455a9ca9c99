/*
 * Mirrors the B-tree header record byte for byte, so that it can be filled by memcpy; the numbers
 * are big-endian on disk and become host values only through HfsPlusConversions::convertBTHdrRec.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// Record 0 of a B-tree's header node (node 0), at byte 14. Packed: rootNode lies at
// offset 2.
#pragma pack(push, 1)
struct BTHeaderRecord {
    uint16_t treeDepth;
    uint32_t rootNode;
    uint32_t leafRecords;
    uint32_t firstLeafNode;
    uint32_t lastLeafNode;
    uint16_t nodeSize;
    uint16_t maxKeyLength;
    uint32_t totalNodes;
    uint32_t freeNodes;
    uint16_t reserved1;
    uint32_t clumpSize;
    uint8_t btreeType;
    uint8_t keyCompareType;
    uint32_t attributes;
    uint32_t reserved3[16];
};

#pragma pack(pop)

// A member added, resized or moved shifts what follows it; nodeSize belongs at 2 + 4 * 4 = 18.
static_assert(sizeof(BTHeaderRecord) == 106);
static_assert(offsetof(BTHeaderRecord, nodeSize) == 18);
static_assert(offsetof(BTHeaderRecord, totalNodes) == 22);
static_assert(offsetof(BTHeaderRecord, btreeType) == 36);
static_assert(offsetof(BTHeaderRecord, attributes) == 38);
