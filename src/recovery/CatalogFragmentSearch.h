#pragma once

#include "CatalogLeafRecord.h"
#include "NewDirStore.h"
#include "RemainingTimeEstimate.h"

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

class Volume;
struct NewDir;

// The search of the advanced scan for the catalog leaf nodes of a formatted, reformatted or
// damaged HFS+ volume: every sector of the volume, in order, tested for the end of a leaf
// node, and each node so found read and its folder and file records made entries of
// btreeOrphAdvScanEntries for the advanced orphan runs. Scan thread; the Volume's operations
// of the same names forward here.
//
// Reads stay inside the volume (startSector + sizeInSect on the device, searched from
// HPlusVolStart): a node whose first sector would lie before the volume is passed over, and
// the last chunk is read only up to the volume's end. The volume is read 63 sectors a chunk,
// several chunks at a time; a group that cannot be read is read again chunk by chunk, and a
// chunk that still fails is passed over. Leaves the normal walk read (btreeForUsedCatNodeSector)
// are not searched again, and a record of an entry the walk placed (same identifier, kind,
// name and size) makes no second node. A folder is filed under its identifier, the first of
// an identifier kept; files, which are nobody's parent, under keys of their own, a second
// copy of one (same identifier, folder and name) freed.
class CatalogFragmentSearch {
public:
    static constexpr uint32_t kSectorsPerChunk = 63;
    static constexpr uint32_t kChunksPerProgress = 50;

    explicit CatalogFragmentSearch(Volume& volume);

    // The search with its progress; makes "Lost Folders" first.
    void searchCatFrags();
    // The node whose first sector is the device sector, read whole (catNodeSize sectors).
    void processCatFrags(uint64_t sector);
    // False for a leaf the normal walk read.
    bool getIfUnusedSectorForCatalogNode(uint64_t sector) const;

    // 4096 bytes in sectors: the node size taken when no catalog header was read, and the
    // block size of a volume whose header could not be read.
    static int32_t fallbackSectors(uint32_t bytesPerSector);

private:
    // Chunks read at once: about 1 MiB.
    static uint32_t chunksPerGroup(uint32_t bytesPerSector);
    // Reads count sectors at the device sector into group_; false when it fell back to
    // chunk-by-chunk reads (some chunks may then be zeros).
    bool readGroup(uint64_t sector, uint64_t count);
    // catNodeSize, the fallback when no catalog header gave one.
    int32_t nodeSectors();
    // The node that ends at the device sector, its bytes taken from the group when it was
    // read whole, else read; groupStart is the group's first device sector.
    void nodeEndsAt(uint64_t lastSector, uint64_t groupStart, bool groupWhole);
    void processNode(std::span<const uint8_t> node, uint64_t sector);
    void take(const CatalogLeafRecord& record);
    NewDirStore::OwnedTree makeFolder(const CatalogLeafRecord& record);
    // Null when the data fork's first eight extents do not fit its block count.
    NewDirStore::OwnedTree makeFile(const CatalogLeafRecord& record);
    void file(NewDirStore::OwnedTree node);
    // Whether the normal walk placed this entry.
    bool placedBefore(const CatalogLeafRecord& record);

    Volume& v_;
    CatalogLeafRecord::Bounds bounds_;
    std::vector<uint8_t> group_;
    std::vector<uint8_t> scratch_;
    // The tree's entries by identifier, gathered on first use.
    std::unordered_multimap<uint32_t, const NewDir*> placed_;
    bool placedGathered_ = false;
    // Files filed so far, and the next key a file may take.
    std::set<std::tuple<uint32_t, uint32_t, std::u16string>> filedFiles_;
    uint32_t spareKey_ = UINT32_MAX;
    RemainingTimeEstimate estimate_;
};
