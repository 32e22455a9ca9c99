#pragma once

#include "HFSPlusCatalogKey_.h"

#include <cstddef>
#include <cstdint>

// A catalog leaf record of type 3 (folder thread) or 4 (file thread), stored under the key
// (the entry's own identifier, empty name): it names the entry's parent and name. On disk
// it ends after the name's units.
struct HFSPlusCatalogThread_ {
    int16_t recordType;
    int16_t reserved;
    uint32_t parentID;
    HFSUniStr255_ nodeName;
};

static_assert(sizeof(HFSPlusCatalogThread_) == 520);
static_assert(offsetof(HFSPlusCatalogThread_, nodeName) == 8);
