/*
 * Makes the tree's NewDir nodes and does the sums and walks that follow their parent pointers.
 * Nodes start zero-filled, so a field not set here is 0 or null. newEntry and newCatalogFile
 * return an owning pointer; newFolder returns a bare one that its caller must place or free. The
 * upward walks stop at a null pndirPointer, so a loop in the parent chain would keep them running
 * forever.
 */
#include "ScanTreeNodes.h"

#include "BTreeTableClass.h"
#include "CatalogLeafRecord.h"
#include "ForkExtents.h"
#include "HFSPlusCatalogKey_.h"
#include "NewDirStore.h"
#include "Volume.h"

NewDir* ScanTreeNodes::newFolder(const Volume& volume, uint32_t fileID, uint32_t parentID, std::u16string_view name)
{
    auto* folder = new NewDir{};
    folder->fileType = kNewDirFolder;
    folder->fileID = fileID;
    folder->parentID = parentID;
    // A plain pointer that does not keep the table alive, so the Volume's btree must outlive the
    // node.
    folder->btree = volume.btree.get();
    folder->blocksStartsAtSector = uint32_t(volume.blocksStartsAtSector);
    NewDirStore::setFileName(name, folder);
    return folder;
}

NewDirStore::OwnedTree ScanTreeNodes::newEntry(const Volume& volume, const CatalogLeafRecord& record)
{
    NewDirStore::OwnedTree node(new NewDir{});
    node->parentID = record.key.parentID;
    node->blocksStartsAtSector = uint32_t(volume.blocksStartsAtSector);
    if (record.isFolder) {
        node->fileType = kNewDirFolder;
        node->fileID = record.folder.folderID;
        node->createDate = record.folder.createDate;
        node->modDate = record.folder.contentModDate;
    } else {
        node->fileType = kNewDirFile;
        node->fileID = record.file.fileID;
        node->createDate = record.file.createDate;
        node->modDate = record.file.contentModDate;
        node->fileSize = record.file.dataFork.logicalSize;
        node->sectorsPerBlock = uint32_t(volume.blockSize);
        node->fileCount = 1;
    }
    NewDirStore::setFileName(std::u16string_view(record.name), node.get());
    return node;
}

NewDir* ScanTreeNodes::makeRoot(Volume& volume)
{
    // The table has to exist before newFolder, which copies its address into the node.
    if (!volume.btree)
        volume.btree = std::make_shared<BTreeTableClass>();
    NewDir* root = newFolder(volume, kHFSRootFolderID, kHFSRootParentID, u"Root");
    NewDirStore::setPathName(std::u16string_view(u"1"), root);
    volume.dirRoot = root;
    volume.btree->insert(ItemType(kHFSRootFolderID, root));
    return root;
}

// Root has path "1" and name "Root", so its children get the path "1/Root".
std::u16string ScanTreeNodes::pathBelow(const NewDir* folder)
{
    std::u16string path(NewDirStore::pathNameView(folder));
    path += u'/';
    path += NewDirStore::fileNameView(folder);
    return path;
}

// A folder with 4 children, 3 files and 1000 bytes adds 5, 3 and 1000 to each level. The entry's
// own totals must be complete by then, and a second call would count it twice.
void ScanTreeNodes::addToTotalsFrom(NewDir* folder, const NewDir* entry)
{
    const bool isFolder = entry->fileType == kNewDirFolder;
    const uint32_t children = isFolder ? entry->childrenCount + 1 : 1;
    const uint32_t files = isFolder ? entry->fileCount : 1;
    for (NewDir* up = folder; up; up = up->pndirPointer) {
        up->childrenCount += children;
        up->fileSize += entry->fileSize;
        up->fileCount += files;
    }
}

bool ScanTreeNodes::isWithin(const NewDir* folder, const NewDir* entry)
{
    for (const NewDir* up = folder; up; up = up->pndirPointer)
        if (up == entry)
            return true;
    return false;
}

// dir must not be null, as it is read before any test.
const NewDir* ScanTreeNodes::topOf(const NewDir* dir)
{
    while (dir->pndirPointer)
        dir = dir->pndirPointer;
    return dir;
}

NewDirStore::OwnedTree ScanTreeNodes::newCatalogFile(Volume& v, const CatalogLeafRecord& record, NewDir* parent)
{
    const HFSPlusCatalogFile_& f = record.file;
    if (f.fileID > v.maxFileID)
        v.maxFileID = f.fileID;
    // The record's extents, then the overflow tree's once all eight are used; together they
    // must make the fork's block count.
    const std::span<const HFSPlusExtentDescriptor_> listed = ForkExtents::beforeZeroStart(f.dataFork.extents);
    const uint32_t totalBlocks = f.dataFork.totalBlocks;
    // Summed in 64 bits, so eight large 32-bit counts cannot wrap round to a false match.
    uint64_t blocks = 0;
    for (const HFSPlusExtentDescriptor_& d : listed)
        blocks += d.blockCount;
    ExtentsOverflowLookup::Result more;
    // Eight extents covering 80 of 100 blocks start the lookup at block 80, which must supply the
    // other 20. Three extents covering 80 are not looked up, and the file is refused. An empty
    // file has 0 of 0 blocks and passes.
    if (listed.size() == 8 && blocks < totalBlocks) {
        more = v.extentsForID(f.fileID, 0, uint32_t(blocks), totalBlocks);
        blocks += ForkExtents::blocksIn(more.extents);
    }
    if (blocks != totalBlocks)
        return nullptr;

    NewDirStore::OwnedTree node = newEntry(v, record);
    node->pndirPointer = parent;
    // The record's extents go in before the overflow ones, which keeps them in file order.
    for (const HFSPlusExtentDescriptor_& d : listed)
        NewDirStore::addDataExtStartBlock(d.startBlock, d.blockCount, node.get());
    for (const Extent& e : more.extents)
        NewDirStore::addDataExtStartBlock(e.startBlock, e.blockCount, node.get());
    return node;
}
