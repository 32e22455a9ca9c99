#pragma once

#include "BTNodeView.h"
#include "HFSPlusCatalogFile_.h"
#include "HFSPlusCatalogFolder_.h"
#include "HFSPlusCatalogKey_.h"

#include <cstdint>
#include <optional>
#include <string>

class Volume;

// A folder or file record of a catalog leaf node as the catalog walk takes it, read with
// the walk's checks (docs/formats/hfsplus.md, "The catalog walk"). Every record must lie,
// key and all, before the node's offset table (its free-space entry included). Chain mode
// is for nodes reached through the tree; total mode, for nodes found by testing every node
// of the catalog file, adds the checks for records that may be damaged.
struct CatalogLeafRecord {
    enum class Mode { Chain, Total };
    // What a file record's sizes are checked against.
    struct Bounds {
        uint64_t volumeBytes = 0;
        uint64_t blockBytes = 0;
        uint32_t sectorBytes = 0;
    };
    // The volume's size, block size and sector size in bytes.
    static Bounds boundsOf(const Volume& volume);

    HFSPlusCatalogKey_ key{}; // converted
    std::u16string name;
    bool isFolder = false;
    HFSPlusCatalogFolder_ folder{}; // when isFolder
    HFSPlusCatalogFile_ file{};     // otherwise

    // nullopt when the record makes no node: it fails a check, is a thread record, is named
    // ".DS_Store", or is the volume's own root folder (parent 1).
    static std::optional<CatalogLeafRecord> read(const BTNodeView& node, uint16_t index, Mode mode,
        const Bounds& bounds);

    // Each fork's length within its blocks and its block count the rounded-up length, the
    // two lengths together below the volume's size.
    static bool forkSizesFit(const HFSPlusCatalogFile_& file, const Bounds& bounds);
};
