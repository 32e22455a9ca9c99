/*
 * Puts a Volume over a test image, runs the scans on it and turns the result into values that
 * tests can compare. Both constructors end in makeVolume, the scan functions then fill the
 * Volume's node tree below dirRoot, and tree(), find() and bytesOf() read from that tree.
 * scannedTree flattens the nodes into a map by path, and expectedTree derives the same kind of map
 * from the image builder's layout, so a plain == compares the two. Before a scan has made a root,
 * tree() is empty and find() returns null.
 */
#include "HfsScanSupport.h"

#include "CatalogFragmentSearch.h"
#include "CatalogNodeSearch.h"
#include "DevicePolicy.h"
#include "NewDirStore.h"
#include "ScanThreads.h"
#include "ScanTreeNodes.h"
#include "Utf16.h"

#include <filesystem>
#include <functional>

// GoogleTest finds this overload by argument lookup and uses it when a comparison fails. A
// one-block file prints as "file size 51 extents 120+1".
void PrintTo(const ScannedEntry& e, std::ostream* os)
{
    *os << (e.folder ? "folder" : "file") << " size " << e.size << (e.deleted ? " deleted" : "") << " extents";
    for (const HfsExtent& x : e.extents)
        *os << " " << x.startBlock << "+" << x.blockCount;
}

ScannedImage::ScannedImage(std::vector<uint8_t> image, uint32_t sectorSize, uint64_t volumeStart,
    const std::string& content, uint64_t volumeSectors, Medium medium)
    : device_(std::make_unique<InMemoryDevice>())
{
    // The size is taken before the image is moved away on the next line. An image of 1048576 bytes
    // with 512-byte sectors and volumeStart 8 gives 2048 - 8 = 2040 sectors. The subtraction is
    // unsigned, so volumeStart must not lie beyond the image's end.
    const uint64_t sectors = volumeSectors ? volumeSectors : image.size() / sectorSize - volumeStart;
    device_->add(kDisk, std::move(image));
    makeVolume(kDisk, sectorSize, sectors, volumeStart, content, medium);
}

// device_ stays null here, because the reads go to the real file.
ScannedImage::ScannedImage(const std::string& imagePath, uint32_t sectorSize, const std::string& content)
    : acceptsImageFiles_(true)
{
    DevicePolicy::setAcceptImageFiles(true);
    makeVolume(imagePath, sectorSize, std::filesystem::file_size(imagePath) / sectorSize, 0, content);
}

// The two media describe themselves differently: a mounted volume gives its size in bytes and no
// start, a partition gives its size and start in sectors.
void ScannedImage::makeVolume(const std::string& path, uint32_t sectorSize, uint64_t sectors, uint64_t volumeStart,
    const std::string& content, Medium medium)
{
    controller_.listPaths({path});
    volume_ = std::make_shared<Volume>();
    if (medium == Medium::MountedVolume)
        volume_->initWithDictionary(Dict::make({{"WhetherVolume", Value::boolean(true)}, {"Path", path},
            {"Preferred Block Size", Value::integer(sectorSize)}, {"Volume Name", "Test"},
            {"Size", Value::unsignedInteger(sectors * sectorSize)}, {"Content", content}, {"journaled", "Yes"},
            {"supportFileSystemRecovery", Value::boolean(true)}}));
    else
        volume_->initWithDictionary(Dict::make({{"Path", path}, {"Preferred Block Size", Value::integer(sectorSize)},
            {"Volume Name", "Test"}, {"Volume Size In Sectors", Value::unsignedInteger(sectors)},
            {"Volume Start", Value::unsignedInteger(volumeStart)}, {"Volume Scan Type", Value::integer(0)},
            {"Content", content}}));
    volume_->resetSigArraysAndBtreesAndOthers();
}

ScannedImage::~ScannedImage()
{
    // The node tree is freed by hand while volume_ still exists, as members are destroyed only
    // after this body has run.
    if (volume_->dirRoot)
        NewDirStore::freeNDir(volume_->dirRoot);
    if (acceptsImageFiles_)
        DevicePolicy::setAcceptImageFiles(false);
}

bool ScannedImage::scan()
{
    return runNormalScan(*volume_);
}

ScannedTree ScannedImage::tree() const
{
    return scannedTree(volume_->dirRoot);
}

bool ScannedImage::scanAdvanced()
{
    return runAdvancedScan(*volume_);
}

namespace {

void walkAndPlaceOrphans(Volume& v)
{
    CatalogNodeSearch(v).runSearches();
    // Node 0 of a B-tree is its header node, so a first leaf of 0 means there is no leaf to walk
    // from. The orphan pass follows the walk and runs only if orphans were counted.
    if (v.firstLeafNode && v.catNodeSize) {
        v.makeTree();
        if (v.orphEntriesTotal)
            v.processOrphanEntriesWithIncrement(false, false);
    }
}

} // namespace

bool runNormalScan(Volume& v)
{
    // The order matters: the catalog and extents checks run only once the volume header has been
    // found.
    if (!v.initializeVIB() || v.checkCatalogAndExtentsFile() != HfsReadResult::Ok)
        return false;
    walkAndPlaceOrphans(v);
    return true;
}

bool runAdvancedScan(Volume& v)
{
    // The flag holds whether a volume header was found and is also the return value, so a volume
    // with a good header but damaged trees still returns true.
    v.advScanEntriesCanBePutIntoOrphanEntryArray = v.initializeVIB();
    if (v.advScanEntriesCanBePutIntoOrphanEntryArray && v.checkCatalogAndExtentsFile() == HfsReadResult::Ok) {
        walkAndPlaceOrphans(v);
    } else {
        if (v.advScanEntriesCanBePutIntoOrphanEntryArray)
            v.getCatalogExtFromVIB();
        // This replaces the block size even when a header was found, since its trees failed their
        // checks.
        v.blockSize = CatalogFragmentSearch::fallbackSectors(v.u32BytesInSector);
    }
    v.makeAdvTree();
    return v.advScanEntriesCanBePutIntoOrphanEntryArray;
}

bool ScannedImage::scanFat()
{
    ScanTreeNodes::makeRoot(*volume_);
    return volume_->startFATFileSystemRecovery();
}

bool ScannedImage::scanDeleted()
{
    Volume& v = *volume_;
    ScanTreeNodes::makeRoot(v);
    v.fillVIB();
    if (v.checkCatalogAndExtentsFile() != HfsReadResult::Ok)
        return false;
    ScanThreads(v, nullptr).deletedFileScan();
    return true;
}

ScannedTree scannedTree(const NewDir* root)
{
    ScannedTree out;
    // A std::function, because the lambda has to call itself for subfolders. If two children share
    // a path, the later one overwrites the earlier in the map.
    std::function<void(const NewDir*, const std::string&)> walk = [&](const NewDir* folder, const std::string& prefix) {
        for (NewDir* child : NewDirStore::children(folder)) {
            std::string path = prefix + Utf16::toUtf8(NewDirStore::fileNameView(child));
            ScannedEntry e;
            e.folder = child->fileType == kNewDirFolder;
            // Folders are given size 0 here and in expectedTree, so whatever a folder node holds
            // in fileSize cannot make the trees differ.
            e.size = e.folder ? 0 : child->fileSize;
            e.deleted = child->deleted != 0;
            for (const ExtP* x = child->dataExtList; x; x = x->next)
                e.extents.push_back({uint32_t(x->startBlock), x->blockCount});
            out[path] = e;
            if (e.folder)
                walk(child, path + "/");
        }
    };
    if (root)
        walk(root, "");
    return out;
}

const NewDir* ScannedImage::find(const std::string& path) const
{
    const NewDir* at = volume_->dirRoot;
    size_t start = 0;
    // For "docs/a.txt" the first pass takes "docs" (slash at 4) and moves start to 5. The second
    // finds no slash, so substr runs to the end and the node for "a.txt" is returned. A name that
    // is not found leaves at null and ends the search.
    while (at && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::u16string name = Utf16::fromUtf8(path.substr(start, slash - start));
        const NewDir* next = nullptr;
        // There is no early exit, so the last of several children with the same name wins, as it
        // does in scannedTree.
        for (NewDir* child : NewDirStore::children(at))
            if (NewDirStore::fileNameView(child) == name)
                next = child;
        at = next;
        if (slash == std::string::npos)
            return at;
        start = slash + 1;
    }
    return nullptr;
}

std::vector<uint8_t> ScannedImage::bytesOf(const NewDir* file) const
{
    const Volume& v = *volume_;
    std::vector<uint8_t> out;
    for (const ExtP* x = file->dataExtList; x; x = x->next) {
        std::vector<uint8_t> run(size_t(x->blockCount) * file->sectorsPerBlock * v.u32BytesInSector);
        // Blocks are counted from blocksStartsAtSector within the volume. With both starts at 0
        // and 8 sectors per block, block 10 is read from sector 80.
        uint64_t sector = v.HPlusVolStart + file->blocksStartsAtSector + uint64_t(x->startBlock) * file->sectorsPerBlock;
        // One failed run discards the whole result, so a caller never gets a file with a hole in
        // it.
        if (!v.readSaveSector(sector, int(x->blockCount * file->sectorsPerBlock), run))
            return {};
        out.insert(out.end(), run.begin(), run.end());
    }
    // Extents cover whole blocks, so the tail of the last block is cut off. Extents that cover
    // less than fileSize leave the result short.
    if (out.size() > file->fileSize)
        out.resize(size_t(file->fileSize));
    return out;
}

std::vector<uint8_t> testBytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> out(size);
    // seed + i * 13 alone repeats every 256 bytes and would make all 512-byte sectors alike. The i
    // / 4093 term shifts the pattern as it goes on: with seed 0, byte 4093 is 218 instead of 217.
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(seed + i * 13 + i / 4093);
    return out;
}

ScannedTree expectedTree(const HfsImageLayout& layout)
{
    std::map<uint32_t, const HfsEntryLayout*> byId;
    // The map points into layout.entries, which must stay unchanged while pathOf is in use.
    for (const HfsEntryLayout& e : layout.entries)
        byId[e.cnid] = &e;
    std::function<std::string(const HfsEntryLayout&)> pathOf = [&](const HfsEntryLayout& e) -> std::string {
        std::string name = Utf16::toUtf8(e.name);
        auto parent = byId.find(e.parentID);
        // 2 is the fixed ID of an HFS+ root folder, so the path starts below it. An entry whose
        // parent is not in the layout gets its bare name as its path.
        if (e.parentID == 2 || parent == byId.end())
            return name;
        return pathOf(*parent->second) + "/" + name;
    };
    ScannedTree out;
    // Entry 0 is the root folder, which a scanned tree does not list either.
    for (size_t i = 1; i < layout.entries.size(); ++i) {
        const HfsEntryLayout& e = layout.entries[i];
        ScannedEntry s;
        s.folder = e.folder;
        s.size = e.folder ? 0 : e.data.logicalSize;
        s.extents = e.folder ? std::vector<HfsExtent>{} : e.data.extents;
        out[pathOf(e)] = s;
    }
    return out;
}
