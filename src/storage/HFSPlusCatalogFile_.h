/*
 * Lays out the catalog record of an HFS+ file exactly as its 248 bytes lie on disk, with the
 * assertions holding the layout in place.
 */
#pragma once

#include "HFSPlusBSDInfo_.h"
#include "HFSPlusForkData_.h"
#include "HFSPlusCatalogKey_.h"
#include "Point_.h"

#include <cstddef>
#include <cstdint>

// Finder data; convertHPlusCatalogFile does not touch it, so its numbers stay in disk order.
struct FileInfo_ {
    uint32_t fileType;
    uint32_t fileCreator;
    uint16_t finderFlags;
    Point_ location;
    uint16_t reservedField;
};

struct ExtendedFileInfo_ {
    int16_t reserved1[4];
    uint16_t extendedFinderFlags;
    int16_t reserved2;
    int32_t putAwayFolderID;
};

// A catalog leaf record of type 2.
struct HFSPlusCatalogFile_ {
    int16_t recordType;
    uint16_t flags;
    uint32_t reserved1;
    uint32_t fileID;
    uint32_t createDate;
    uint32_t contentModDate;
    uint32_t attributeModDate;
    uint32_t accessDate;
    uint32_t backupDate;
    HFSPlusBSDInfo_ permissions;
    FileInfo_ userInfo;
    ExtendedFileInfo_ finderInfo;
    uint32_t textEncoding;
    uint32_t reserved2;
    HFSPlusForkData_ dataFork;
    HFSPlusForkData_ resourceFork;
};

static_assert(sizeof(FileInfo_) == 16);
static_assert(sizeof(ExtendedFileInfo_) == 16);
static_assert(sizeof(HFSPlusCatalogFile_) == 248);
// The fixed part takes 88 bytes; each fork adds 80, giving 168 and then 248.
static_assert(offsetof(HFSPlusCatalogFile_, dataFork) == 88);
static_assert(offsetof(HFSPlusCatalogFile_, resourceFork) == 168);
