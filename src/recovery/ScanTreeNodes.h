#pragma once

#include "NewDir.h"
#include "NewDirStore.h"

#include <cstdint>
#include <string>
#include <string_view>

class Volume;
struct CatalogLeafRecord;

// Node making and counting shared by the HFS+ and FAT scan steps that build the tree.
class ScanTreeNodes {
public:
    // A zero-filled folder node with its identifiers, name and the Volume's
    // blocksStartsAtSector; its btree is the Volume's.
    static NewDir* newFolder(const Volume& volume, uint32_t fileID, uint32_t parentID, std::u16string_view name);
    // A zero-filled node of a catalog folder or file record: its identifiers, dates and name
    // and the Volume's blocksStartsAtSector; a file also its data fork's length, the block
    // size in sectors and a file count of 1. No extents, parent, path or index.
    static NewDirStore::OwnedTree newEntry(const Volume& volume, const CatalogLeafRecord& record);
    // A new Root (identifier 2, parent 1, path "1") as the Volume's dirRoot, indexed in its
    // btree (made when absent). The tree it replaces is not freed.
    static NewDir* makeRoot(Volume& volume);
    // "%@/%@" of the folder's path and its name: the path of the folder's children.
    static std::u16string pathBelow(const NewDir* folder);
    // Adds the entry to the totals of the folder and of every folder above it: childrenCount
    // by 1 (a folder: 1 and its own), fileSize by its size, fileCount by its file count.
    static void addToTotalsFrom(NewDir* folder, const NewDir* entry);
    // Whether the folder is entry itself or lies below it.
    static bool isWithin(const NewDir* folder, const NewDir* entry);
    // The topmost folder above dir (dir itself when it has no parent).
    static const NewDir* topOf(const NewDir* dir);

    // A live catalog file as the walks take it: a file node (not linked) with the record's
    // identifiers, dates, name, data size and data extents, the extents-overflow tree's once
    // all eight are used. Null (nothing made) when the extents do not add up to the fork's
    // block count; maxFileID is raised either way.
    static NewDirStore::OwnedTree newCatalogFile(Volume& volume, const CatalogLeafRecord& record, NewDir* parent);
};
