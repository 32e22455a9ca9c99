#pragma once

#include "CatalogLeafRecord.h"
#include "CatalogLeafWalk.h"
#include "NewDirStore.h"
#include "RemainingTimeEstimate.h"

#include <cstdint>

class BTNodeView;
class Volume;
struct NewDir;

// The normal scan of an HFS+ or HFSX volume: a new Root, then the catalog's leaf nodes from
// the first leaf along their forward links, each folder and file record made a node under
// its parent or kept in btreeOrph for the orphan pass when its parent is not known yet. The
// walk and its fall-backs when the chain breaks are CatalogLeafWalk's; nodes of total mode get
// the stricter record checks. Scan thread; the Volume's makeTree and readFilesAndFolders
// forward here.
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
    NewDirStore::OwnedTree makeFolder(const CatalogLeafRecord& record, NewDir* parent);
    // Keeps a node whose parent is not known in btreeOrph; false (the node freed) when its
    // identifier is already waiting there.
    bool keepOrphan(NewDirStore::OwnedTree node);
    void nodeMadeProgress();

    Volume& v_;
    CatalogLeafRecord::Bounds bounds_;
    RemainingTimeEstimate estimate_;
    CatalogLeafWalk walk_{v_};
};
