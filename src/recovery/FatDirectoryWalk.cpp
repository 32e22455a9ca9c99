/*
 * Walks a FAT volume's directories depth first and builds the tree of files and folders from their
 * entries. The directories being read form an explicit stack, path_, so nesting depth costs no
 * call stack; takeEntry works on the top one and pushes a subfolder, and the loop pops a directory
 * that has ended or failed. A directory is held one piece at a time, at most a cluster, and
 * advance loads the next piece from the cluster chain or the fixed root region. Files get their
 * extents as they are met, and the Volume's counters rise along the way.
 */
#include "FatDirectoryWalk.h"

#include "BTreeTableClassUInt32.h"
#include "FatDirectoryEntry.h"
#include "NewDirStore.h"
#include "ScanProgress.h"
#include "ScanTreeNodes.h"
#include "Volume.h"

#include <algorithm>

FatDirectoryWalk::FatDirectoryWalk(Volume& volume, const FatGeometry& geometry)
    : v_(volume), g_(geometry), table_(volume, volume.HPlusVolStart, geometry)
{
}

bool FatDirectoryWalk::enumerateDirectoryEntry(uint32_t firstSector, bool rootDirectory,
    const std::optional<std::vector<uint32_t>>& chain, NewDir* parent)
{
    Directory d;
    d.folder = parent;
    d.pieceSector = firstSector;
    // A root without a chain is a plain run of sectors with a known end, not a series of clusters.
    d.fixedRegion = rootDirectory && !chain;
    if (d.fixedRegion) {
        d.regionEnd = uint64_t(g_.rootDirectoryStart) + g_.rootDirectorySectors;
    } else {
        // Any other directory is a cluster of the volume, and so is each piece it chains to.
        const uint64_t fromData = uint64_t(firstSector) - g_.dataStart;
        if (firstSector < g_.dataStart || fromData % g_.sectorsPerCluster != 0
            || !g_.isCluster(fromData / g_.sectorsPerCluster + 2))
            return false;
        d.firstCluster = uint32_t(fromData / g_.sectorsPerCluster + 2);
        // The chain is cut at the first number that is no cluster, so advance can turn what
        // remains into sectors without testing it again.
        for (uint32_t c : chain.value_or(std::vector<uint32_t>{})) {
            if (!g_.isCluster(c))
                break;
            d.chain.push_back(c);
        }
    }
    // takeFile inserts into this table without a null test, so it must exist before the first
    // entry is taken.
    if (!v_.btreeFirstFileBlock)
        v_.btreeFirstFileBlock = std::make_shared<BTreeTableClassUInt32>();

    path_.clear();
    path_.push_back(std::move(d));
    if (!open(path_.back(), rootDirectory)) {
        path_.clear();
        return false;
    }
    bool result = true;
    while (!path_.empty()) {
        // A stop request ends the walk as a success, with the nodes added so far left in the tree.
        if (v_.stopTreeThread) {
            path_.clear();
            return true;
        }
        Directory& top = path_.back();
        Step step;
        // The offset still points at the folder's own entry, left there while its contents were
        // read; advance now steps past it.
        if (top.resumeAfterFolder) {
            top.resumeAfterFolder = false;
            step = advance(top);
        } else {
            step = takeEntry(top);
        }
        if (step == Step::Ended || step == Step::Failed) {
            // Only the outermost directory decides the result. A subfolder that fails partway is
            // popped, and its parent goes on.
            if (path_.size() == 1)
                result = step == Step::Ended;
            path_.pop_back();
        }
    }
    return result;
}

FatDirectoryWalk::Step FatDirectoryWalk::takeEntry(Directory& top)
{
    // The offset is capped at the piece's length, so an empty piece yields an empty span, which
    // reads as an End entry.
    const FatDirectoryEntry entry
        = FatDirectoryEntry::read(std::span<const uint8_t>(top.piece).subspan(std::min(top.offset, top.pieceBytes)));
    switch (entry.kind()) {
    case FatDirectoryEntry::Kind::End:
        return Step::Ended;
    case FatDirectoryEntry::Kind::Dots:
        break;
    case FatDirectoryEntry::Kind::NoNode:
        entryProgress();
        break;
    case FatDirectoryEntry::Kind::File:
        takeFile(entry, top);
        entryProgress();
        break;
    case FatDirectoryEntry::Kind::Folder: {
        NewDir* folder = takeFolder(entry, top);
        entryProgress();
        const uint32_t c = entry.firstCluster(g_.type == FatGeometry::Type::Fat32);
        // A folder whose first cluster is that of a directory still open would be entered again
        // without end. It keeps its node but is not opened.
        const bool onPath
            = std::any_of(path_.begin(), path_.end(), [c](const Directory& p) { return p.firstCluster == c; });
        if (!g_.isCluster(c) || onPath)
            break;
        // The folder's entries come before the ones after it; this directory goes on from
        // here once they are done.
        top.resumeAfterFolder = true;
        Directory child;
        child.folder = folder;
        child.firstCluster = c;
        child.pieceSector = g_.clusterSector(c);
        child.chain = folderChain(c);
        path_.push_back(std::move(child)); // top is gone from here on
        // A folder that fails to open keeps its node without children; the resume flag set above
        // makes the parent continue after it.
        if (!open(path_.back(), false))
            path_.pop_back();
        return Step::More;
    }
    }
    return advance(top);
}

bool FatDirectoryWalk::walkRoot(NewDir* root)
{
    if (g_.type != FatGeometry::Type::Fat32)
        return enumerateDirectoryEntry(g_.rootDirectoryStart, true, std::nullopt, root);
    // On FAT32 the root is an ordinary cluster chain. Passing true still matters, because a root
    // has no dot entries for open to check.
    return enumerateDirectoryEntry(uint32_t(g_.clusterSector(g_.rootCluster)), true, folderChain(g_.rootCluster), root);
}

bool FatDirectoryWalk::open(Directory& d, bool rootDirectory)
{
    ScanProgress::send({{"Progress Status", "default"}, {"Progress Type", Value::integer(0)},
        {"Start Animation", Value::boolean(true)}});
    ScanProgress::send({{"TimeRemaining", ""}});
    // Built once for the directory, since newNode gives the same path to each of its entries.
    d.childPath = ScanTreeNodes::pathBelow(d.folder);
    uint64_t sectors = g_.sectorsPerCluster;
    // The fixed region need not be a whole number of clusters: 14 sectors at 4 a cluster are read
    // as 4, 4, 4 and 2.
    if (d.fixedRegion)
        sectors = d.pieceSector < d.regionEnd ? std::min(sectors, d.regionEnd - d.pieceSector) : 0;
    if (!readPiece(d, d.pieceSector, sectors))
        return false;
    if (rootDirectory)
        return true;
    // A subfolder must begin with its "." and ".." entries, at bytes 0 and 32. This turns away a
    // cluster that holds something else, as can happen when a deleted folder's space was reused.
    if (d.pieceBytes < 64 || d.piece[0] != '.' || d.piece[32] != '.' || d.piece[33] != '.')
        return false;
    d.offset = 64;
    return true;
}

bool FatDirectoryWalk::readPiece(Directory& d, uint64_t sector, uint64_t sectors)
{
    d.pieceSector = sector;
    // Each new piece starts at its first entry; open moves the offset past the dot entries only
    // after this call.
    d.offset = 0;
    d.pieceBytes = size_t(sectors) * g_.bytesPerSector;
    d.piece.resize(d.pieceBytes);
    return v_.readSector(v_.HPlusVolStart + sector, int(sectors), d.piece);
}

FatDirectoryWalk::Step FatDirectoryWalk::advance(Directory& d)
{
    d.offset += FatDirectoryEntry::kSize;
    // Another entry is taken from this piece only if all 32 bytes of it fit.
    if (d.offset + FatDirectoryEntry::kSize <= d.pieceBytes)
        return Step::More;
    if (d.fixedRegion) {
        const uint64_t next = d.pieceSector + g_.sectorsPerCluster;
        if (next >= d.regionEnd)
            return Step::Ended;
        return readPiece(d, next, std::min<uint64_t>(g_.sectorsPerCluster, d.regionEnd - next)) ? Step::More
                                                                                              : Step::Failed;
    }
    // The chain lists the clusters after the first, which open has already read, so an empty chain
    // ends the directory after one piece.
    if (d.chainPosition >= d.chain.size())
        return Step::Ended;
    const uint32_t c = d.chain[d.chainPosition++];
    return readPiece(d, g_.clusterSector(c), g_.sectorsPerCluster) ? Step::More : Step::Failed;
}

NewDir* FatDirectoryWalk::newNode(const FatDirectoryEntry& entry, const Directory& d, bool folder)
{
    auto* node = new NewDir{};
    node->fileType = folder ? kNewDirFolder : kNewDirFile;
    node->isFATEntry = 1;
    node->fileID = v_.fileCount;
    node->parentID = d.folder->fileID;
    // The date fills the high 16 bits and the time the low 16, so the combined values sort in time
    // order.
    node->createDate = uint32_t(entry.createDate) << 16 | entry.createTime;
    node->modDate = entry.writeDate;
    node->fileSize = entry.fileSize;
    node->fileCount = folder ? 0 : 1;
    node->sectorsPerBlock = folder ? 0 : g_.sectorsPerCluster;
    node->blocksStartsAtSector = uint32_t(v_.blocksStartsAtSector);
    node->deleted = entry.deleted() ? 1 : 0;
    node->pndirPointer = d.folder;
    NewDirStore::setFileName(std::u16string_view(entry.nodeName(folder)), node);
    NewDirStore::setPathName(std::u16string_view(d.childPath), node);
    NewDirStore::addChild(node, d.folder);
    // The new node's figures are added to the totals starting at its parent, after it has joined
    // the tree.
    ScanTreeNodes::addToTotalsFrom(d.folder, node);
    v_.dataSize += entry.fileSize;
    return node;
}

void FatDirectoryWalk::takeFile(const FatDirectoryEntry& entry, const Directory& d)
{
    // Raised before newNode, which takes the file's ID from this counter.
    ++v_.fileCount;
    ++v_.entryCount;
    NewDir* file = newNode(entry, d, false);
    const uint32_t c = entry.firstCluster(g_.type == FatGeometry::Type::Fat32);
    if (entry.fileSize != 0)
        addExtents(file, c, entry.fileSize);
    // The first cluster is recorded even for a file that got no extents.
    v_.btreeFirstFileBlock->insert(ItemTypeUInt32(c));
}

NewDir* FatDirectoryWalk::takeFolder(const FatDirectoryEntry& entry, const Directory& d)
{
    ++v_.folderCount;
    ++v_.entryCount;
    return newNode(entry, d, true);
}

void FatDirectoryWalk::addExtents(NewDir* file, uint32_t firstCluster, uint64_t size)
{
    if (!g_.isCluster(firstCluster))
        return;
    const uint64_t clusterBytes = g_.clusterBytes();
    // For 10000 bytes in clusters of 4096, needed is 3. If the file starts at cluster 5 and the
    // chain gives only cluster 6, blocks 3 and 4 are added from those, and the third is taken to
    // be block 5.
    const uint64_t needed = (size + clusterBytes - 1) / clusterBytes;
    // Extents count blocks from 0 where clusters count from 2; the test above keeps this from
    // going below zero.
    uint32_t last = firstCluster - 2;
    NewDirStore::addDataExtStartBlock(last, 1, file);
    uint64_t covered = 1;
    // Past the clusters the size needs, a chain holds nothing of the file: a chain that
    // loops costs no more than the file's clusters.
    if (needed > 1)
        if (std::optional<FatTable::Chain> chain = table_.chain(firstCluster, needed - 1, false))
            for (uint32_t c : chain->clusters) {
                last = c - 2;
                NewDirStore::addDataExtStartBlock(last, 1, file);
                ++covered;
            }
    // What the chain does not cover is taken to follow its last cluster, up to the volume's
    // last cluster.
    const uint64_t start = uint64_t(last) + 1;
    // The guessed run is cut at the end of the volume, so a file may end up with fewer blocks than
    // its size needs.
    if (covered < needed && start < g_.clusterCount)
        NewDirStore::addDataExtStartBlock(uint32_t(start), uint32_t(std::min(needed - covered, g_.clusterCount - start)), file);
}

std::vector<uint32_t> FatDirectoryWalk::folderChain(uint32_t firstCluster)
{
    // A FAT that cannot be read leaves the folder its first cluster.
    std::optional<FatTable::Chain> chain = table_.chain(firstCluster, g_.clusterCount, true);
    return chain ? std::move(chain->clusters) : std::vector<uint32_t>{};
}

// takeEntry calls this after the node is made, so the counters sent already include the entry.
void FatDirectoryWalk::entryProgress()
{
    ScanProgress::handOver(v_, [this](Dict& d) {
        d.setObject("default", "Progress Status");
        ScanProgress::putCounters(d, v_);
    });
}
