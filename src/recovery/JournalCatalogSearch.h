#pragma once

#include "CatalogLeafRecord.h"
#include "NewDirStore.h"
#include "RemainingTimeEstimate.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class Volume;
struct NewDir;

// The journal search of the deleted-file scan: every sector of the journal is tested, in
// order, for the last sector of a catalog leaf node copy (last two bytes 14, the two before
// them more), and each copy's folder and file records that the tree does not hold yet become
// nodes flagged deleted, under their parent when btree holds it, else in btreeOrph for the
// orphan pass. A file record the live-file index holds with the same size and name is the
// live file and passed over. The first copy of an entry met wins: a later one finds it in
// btree or btreeOrph. Copies are read through JournalReader, inside the journal and wrapped
// at its end; a sector or copy that cannot be read is skipped. Scan thread; the Volume's
// operations of the same names forward here.
class JournalCatalogSearch {
public:
    explicit JournalCatalogSearch(Volume& volume);

    void searchCatFragsForDeletedFiles();
    // The node copy whose first sector is the device sector, read from there.
    void processCatFragForDeletedFiles(uint64_t sector, const std::optional<std::string>& timeRemaining);

private:
    void processNode(std::span<const uint8_t> node, const std::optional<std::string>& timeRemaining);
    void takeFolder(const CatalogLeafRecord& record);
    void takeFile(const CatalogLeafRecord& record);
    // Under the parent when btree holds it as a folder, else in btreeOrph.
    void place(NewDirStore::OwnedTree node);
    // Whether an entry of the identifier was met before.
    bool known(uint32_t id) const;
    bool isLiveFile(const NewDir* file) const;

    Volume& v_;
    CatalogLeafRecord::Bounds bounds_;
    RemainingTimeEstimate estimate_;
};
