#pragma once

#include <cstddef>
#include <cstdint>

// A catalog name: its length, then at most 255 UTF-16 units.
struct HFSUniStr255_ {
    uint16_t length;
    char16_t unicode[255];
};

// A catalog B-tree key. On disk it is keyLength + 2 bytes long (at most 518); the record
// of a leaf entry follows it. Packed: parentID lies at offset 2.
#pragma pack(push, 1)
struct HFSPlusCatalogKey_ {
    uint16_t keyLength;
    uint32_t parentID;
    HFSUniStr255_ nodeName;
};
#pragma pack(pop)

static_assert(sizeof(HFSUniStr255_) == 512);
static_assert(sizeof(HFSPlusCatalogKey_) == 518);
static_assert(offsetof(HFSPlusCatalogKey_, nodeName) == 6);

// The shortest key: parentID and an empty name.
inline constexpr uint16_t kHFSPlusCatalogKeyMinimumLength = 6;
inline constexpr uint16_t kHFSPlusCatalogKeyMaximumLength = 516;

// Catalog record types, compared after conversion.
inline constexpr int16_t kHFSPlusFolderRecord = 1;
inline constexpr int16_t kHFSPlusFileRecord = 2;
inline constexpr int16_t kHFSPlusFolderThreadRecord = 3;
inline constexpr int16_t kHFSPlusFileThreadRecord = 4;

// Catalog node identifiers the format reserves.
inline constexpr uint32_t kHFSRootParentID = 1;
inline constexpr uint32_t kHFSRootFolderID = 2;
inline constexpr uint32_t kHFSExtentsFileID = 3;
inline constexpr uint32_t kHFSCatalogFileID = 4;
inline constexpr uint32_t kHFSAllocationFileID = 6;
inline constexpr uint32_t kHFSFirstUserCatalogNodeID = 16;
