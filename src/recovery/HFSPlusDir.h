#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The 96-byte header of a tree record (docs/formats/tree-record.md), held in host order;
// encode() and decode() give and read its stored form (big-endian, but for the two node
// identities, which are little-endian). Reserved bytes are written as zeros and ignored.
struct HFSPlusDir {
    static constexpr size_t kSize = 96;
    using Bytes = std::array<uint8_t, kSize>;

    uint64_t fileSize = 0;
    uint32_t blocksStartsAtSector = 0;
    uint32_t createDate = 0;
    uint32_t modDate = 0;
    uint32_t parentID = 0;
    uint32_t fileID = 0;
    uint32_t fileCount = 0;
    uint32_t sectorsPerBlock = 0;
    uint32_t childrenCount = 0;
    uint32_t childrenArrayCount = 0;
    uint32_t dataExtCount = 0;
    uint16_t fileNameLength = 0;
    uint16_t pathNameLength = 0;
    uint16_t fileType = 0;
    uint8_t selected = 0;
    uint8_t isFATEntry = 0;
    uint8_t complete = 0;
    uint8_t deleted = 0;
    uint64_t dirAddress = 0;
    uint64_t parentDirAddress = 0;

    void encode(uint8_t* out) const; // kSize bytes
    Bytes encode() const;
    static HFSPlusDir decode(const uint8_t* in); // kSize bytes
};
