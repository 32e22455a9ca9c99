#pragma once

#include "FatGeometry.h"
#include "FatTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Volume;
struct FatDirectoryEntry;
struct NewDir;

// The walk of a FAT directory and every folder below it, making a node under its folder for
// each file and folder entry, deleted ones included, and counting them in the Volume. Scan
// thread; the Volume's enumerateDirectoryEntry forwards here.
//
// The walk is depth first and explicit: a folder's entries are taken where its entry stands,
// before the entries that follow it. A folder whose first cluster is that of a folder on the
// current path (its own "..", a damaged entry pointing back up) keeps its node and is not
// entered, so a damaged directory cannot make the walk go round. Clusters that are no
// clusters of the volume are never read.
class FatDirectoryWalk {
public:
    FatDirectoryWalk(Volume& volume, const FatGeometry& geometry);

    // Walks the directory that begins at volume sector firstSector under parent: the root
    // (rootDirectory; on FAT12 and FAT16, without a chain, its fixed region from there) or a
    // folder, whose further clusters chain lists (nullopt: its first cluster only). True when
    // the directory ended or the stop request came; false when one of its own pieces could
    // not be read or a folder does not begin with its "." and ".." entries. The folders below
    // it end as they may without changing the result.
    bool enumerateDirectoryEntry(uint32_t firstSector, bool rootDirectory,
        const std::optional<std::vector<uint32_t>>& chain, NewDir* parent);
    // The root directory under root: the fixed region of FAT12 and FAT16, or on FAT32 the
    // chain of the boot sector's root cluster. The root walk's result.
    bool walkRoot(NewDir* root);

private:
    struct Directory {
        NewDir* folder = nullptr;
        uint32_t firstCluster = 0; // 0 for the FAT12 and FAT16 root region
        bool fixedRegion = false;  // the FAT12 and FAT16 root: pieces follow up to regionEnd
        uint64_t regionEnd = 0;
        uint64_t pieceSector = 0;  // volume sector of the piece held
        std::vector<uint32_t> chain;
        size_t chainPosition = 0;
        std::vector<uint8_t> piece;
        size_t pieceBytes = 0;
        size_t offset = 0;
        bool resumeAfterFolder = false;
        std::u16string childPath;
    };
    enum class Step { More, Ended, Failed };

    // The directory's first piece, with the two progress messages every directory sends;
    // false when it cannot be read or a folder lacks its dot entries.
    bool open(Directory& d, bool rootDirectory);
    bool readPiece(Directory& d, uint64_t sector, uint64_t sectors);
    // The entry at top's offset, then on to the next; a folder entry may put its folder on
    // the path, and top is then no longer valid.
    Step takeEntry(Directory& top);
    Step advance(Directory& d);
    void takeFile(const FatDirectoryEntry& entry, const Directory& d);
    NewDir* takeFolder(const FatDirectoryEntry& entry, const Directory& d);
    NewDir* newNode(const FatDirectoryEntry& entry, const Directory& d, bool folder);
    void addExtents(NewDir* file, uint32_t firstCluster, uint64_t size);
    std::vector<uint32_t> folderChain(uint32_t firstCluster);
    void entryProgress();

    Volume& v_;
    FatGeometry g_;
    FatTable table_;
    std::vector<Directory> path_;
};
