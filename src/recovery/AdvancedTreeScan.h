#pragma once

class Volume;

// The advanced tree scan of a formatted, reformatted or damaged HFS+ volume, after the
// normal walk or in its place: the catalog-fragment search (CatalogFragmentSearch), the
// allocation file's extents for the raw search of the free space, then the two advanced
// orphan runs, which place what the search found under "Lost Files" and "Lost Folders".
// Scan thread; Volume::makeAdvTree forwards here.
//
// Every entry the search filed ends in the tree or, when no run could place it, in the
// Volume's keeping (dirUnplacedOrphans); none is left to the index alone.
class AdvancedTreeScan {
public:
    explicit AdvancedTreeScan(Volume& volume) : v_(volume) {}

    // Always true.
    bool makeAdvTree();

private:
    Volume& v_;
};
