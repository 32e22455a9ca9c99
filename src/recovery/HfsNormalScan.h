#pragma once

#include "CatalogLeafRecord.h"
#include "NewDirStore.h"
#include "RemainingTimeEstimate.h"

#include <cstdint>
#include <optional>

class BTNodeView;
class Volume;
struct NewDir;

// The normal scan of an HFS+ or HFSX volume: a new Root, then the catalog's leaf nodes from
// the first leaf along their forward links, each folder and file record made a node under
// its parent or kept in btreeOrph for the orphan pass when its parent is not known yet. When
// the chain breaks, the walk goes on with leafNodePointerArray, then with
// leafNodePointerTotalArray (whose nodes get the stricter checks of total mode). Scan thread;
// the Volume's makeTree and readFilesAndFolders forward here.
//
// A leaf is read at most once: one met again is passed over, and the walk goes on with the
// lists (so a chain that loops or breaks costs nothing the lists can give back); the walk ends
// when they are used up. A node that cannot be read, fails the leaf test or holds more
// records than fit is skipped and its forward link not trusted.
class HfsNormalScan {
public:
    explicit HfsNormalScan(Volume& volume);

    // Root (identifier 2) as dirRoot and in btree, the controller's tick around the walk.
    // Always true.
    bool makeTree();
    // The walk, with its progress. Always true.
    bool readFilesAndFolders();

private:
    void processLeaf(const BTNodeView& node, CatalogLeafRecord::Mode mode);
    void takeRecord(const CatalogLeafRecord& record);
    // A file node with its data extents, or null (nothing made) when they do not add up to
    // the fork's block count.
    NewDirStore::OwnedTree makeFile(const CatalogLeafRecord& record, NewDir* parent);
    NewDirStore::OwnedTree makeFolder(const CatalogLeafRecord& record, NewDir* parent);
    // Keeps a node whose parent is not known in btreeOrph; false (the node freed) when its
    // identifier is already waiting there.
    bool keepOrphan(NewDirStore::OwnedTree node);
    void nodeMadeProgress();

    Volume& v_;
    CatalogLeafRecord::Bounds bounds_;
    RemainingTimeEstimate estimate_;
    uint64_t recordsSeen_ = 0;
    uint64_t recordsBeforeNode_ = 0;
};
