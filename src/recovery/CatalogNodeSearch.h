#pragma once

#include "Extent.h"
#include "RemainingTimeEstimate.h"

#include <cstdint>
#include <vector>

class Volume;

// The ways to the catalog's leaf nodes besides the leaf chain, for the walks to fall back on
// when the chain breaks: the index level above the leaves (leafNodePointerArray), walked
// from the root or found by searching the catalog file, and every node of the file that
// tests as a leaf (leafNodePointerTotalArray). Scan thread; the Volume's operations of the
// same names forward here.
//
// Each walk along a level ends at a node met before, and after as many nodes as the
// catalog file holds; a node that cannot be read, or fails its test, is a damaged level
// (level2IndexNodeHasProblems). Child pointers are read only from records inside a node.
class CatalogNodeSearch {
public:
    explicit CatalogNodeSearch(Volume& volume) : v_(volume) {}

    // From the root down to level 2, then along level 2: every child pointer in key order.
    void enumerateLevel2IndexNodes();
    // The first level-2 node of the catalog file with a sibling, back to the start of its
    // level, then along it; appends. Sends progress for every node searched.
    void searchForLevel2IndexNodes();
    // Every node of the catalog file that tests as a leaf, in file order.
    void searchForLeafNodes();
    // The three as the scan threads run them after the header checks: the enumeration when
    // the tree has an index level 2, the level-2 search when the enumeration found nothing
    // or a damaged level, the search for leaves when the index was damaged.
    void runSearches();

    // Whether the sector lies in the catalog file (catalogExt, else catalogExtAsPerVIB), or
    // in one of the extents (allocation blocks of the volume).
    static bool sectorIsInCatalogFile(const Volume& volume, uint64_t sector);
    static bool sectorIsInThisExtArray(const Volume& volume, const std::vector<Extent>& extents, uint64_t sector);

private:
    // Appends the child pointers of the level-2 nodes from node on along fLink; false (the
    // flag set) when the level is damaged.
    bool walkLevel2From(uint32_t node);
    // "Searching catalog file..." with the bar's maximum; the estimate from now.
    RemainingTimeEstimate startSearchProgress(uint64_t nodes);
    void nodeSearchedProgress(const RemainingTimeEstimate& estimate, uint64_t searched);

    Volume& v_;
};
