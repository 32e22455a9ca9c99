#pragma once

#include <cstdint>

// Owner, group and mode of a catalog folder or file, carried as stored.
struct HFSPlusBSDInfo_ {
    uint32_t ownerID;
    uint32_t groupID;
    uint8_t adminFlags;
    uint8_t ownerFlags;
    uint16_t fileMode;
    uint32_t special;
};

static_assert(sizeof(HFSPlusBSDInfo_) == 16);
