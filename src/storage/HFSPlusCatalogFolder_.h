/*
 * Lays out the catalog record of an HFS+ folder exactly as its 88 bytes lie on disk; it carries no
 * forks.
 */
#pragma once

#include "HFSPlusBSDInfo_.h"
#include "HFSPlusCatalogKey_.h"
#include "Point_.h"

#include <cstddef>
#include <cstdint>

// Finder data, left in disk order by convertHPlusCatalogFolder, as is ExtendedFolderInfo_.
struct FolderInfo_ {
    Rect_ windowBounds;
    uint16_t finderFlags;
    Point_ location;
    uint16_t reservedField;
};

struct ExtendedFolderInfo_ {
    Point_ scrollPosition;
    int32_t reserved1;
    uint16_t extendedFinderFlags;
    int16_t reserved2;
    int32_t putAwayFolderID;
};

// A catalog leaf record of type 1.
struct HFSPlusCatalogFolder_ {
    int16_t recordType;
    uint16_t flags;
    uint32_t valence;
    uint32_t folderID;
    uint32_t createDate;
    uint32_t contentModDate;
    uint32_t attributeModDate;
    uint32_t accessDate;
    uint32_t backupDate;
    HFSPlusBSDInfo_ permissions;
    FolderInfo_ userInfo;
    ExtendedFolderInfo_ finderInfo;
    uint32_t textEncoding;
    uint32_t reserved;
};

static_assert(sizeof(FolderInfo_) == 16);
static_assert(sizeof(ExtendedFolderInfo_) == 16);
static_assert(sizeof(HFSPlusCatalogFolder_) == 88);
// 32 bytes of numbers, 16 of permissions and twice 16 of Finder data come before it.
static_assert(offsetof(HFSPlusCatalogFolder_, textEncoding) == 80);
