/*
 * Keeps the state of one disk or volume under recovery and starts the scans on it. The state comes
 * from a device record, an archive or a copy; the scan methods then lend the volume to helper
 * objects, most of them made for one call, which read and change its fields. What has to last from
 * one call to the next therefore lives in the volume. Methods that open a DeviceReadSession do so
 * on cPath, so the path must be set before them. At the end processDuplicateEntries tidies the
 * tree under dirRoot and lets the search indexes go.
 */
#include "Volume.h"

#include "AdvancedTreeScan.h"
#include "ArchiveClassRegistry.h"
#include "BTreeTableClass.h"
#include "BTreeTableClassOrph.h"
#include "BTreeTableClassUInt32.h"
#include "CancelScanning.h"
#include "CatalogFragmentSearch.h"
#include "CatalogNodeSearch.h"
#include "CatalogNodes.h"
#include "ControllerServices.h"
#include "DeviceReadSession.h"
#include "DeviceReads.h"
#include "ExtentFragmentJoin.h"
#include "FatDirectoryWalk.h"
#include "FatFileSystemRecovery.h"
#include "FatTable.h"
#include "Format.h"
#include "FreeSpaceMaps.h"
#include "HfsHeaderChecks.h"
#include "HfsNormalScan.h"
#include "JournalCatalogSearch.h"
#include "JournalExtentSearch.h"
#include "JournalPlace.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LiveFileIndex.h"
#include "NewDirViewStore.h"
#include "OrphanEntries.h"
#include "PreventSleep.h"
#include "RawSearch.h"
#include "ScanThreads.h"
#include "SystemLog.h"
#include "Utf16.h"

namespace {

// Formats whatever value the record holds, so a number reads as text too. The result does not tell
// whether the key was there; callers that need to know ask contains.
std::string text(const Dict& record, const std::string& key)
{
    return format("%@", record.objectForKey(key));
}

// Partition and found-volume records name the disk's identity "Model", "Serial" and
// "Revision"; drive and volume records "device model" and so on.
std::string identity(const Dict& record, const std::string& deviceKey, const std::string& plainKey)
{
    // The plain key is used only when it alone is present. With both keys, or with neither, the
    // device key decides.
    return text(record, record.contains(deviceKey) || !record.contains(plainKey) ? deviceKey : plainKey);
}

// "%@" of a missing text shows "(null)", as for a field never set.
Value textOrNil(const std::string& s)
{
    return s.empty() ? Value() : Value(s);
}

// An existing array is emptied in place, so whoever else holds it sees it emptied as well.
void emptyOrMake(ArrayRef& array)
{
    if (array)
        array->removeAllObjects();
    else
        array = Array::make();
}

// Unlike emptyOrMake, leaves the contents of an existing array alone.
void makeIfAbsent(ArrayRef& array)
{
    if (!array)
        array = Array::make();
}

// A text field read back: a value of another kind refuses the archive.
void decodeText(KeyedUnarchiver& coder, const std::string& key, std::string& field)
{
    // A missing key leaves the field as it was, which matches encodeWithCoder leaving out empty
    // strings.
    Value v = coder.decodeObjectForKey(key);
    if (v.isString())
        field = v.string();
    else if (!v.isNil())
        coder.failWithError("Volume " + key + " is not a string");
}

// Reads the numbers that were archived as objects, such as startSector and sizeInSect; the plain
// integers have decode calls of their own. A missing key keeps the field's value.
void decodeBoxed(KeyedUnarchiver& coder, const std::string& key, uint64_t& field)
{
    Value v = coder.decodeObjectForKey(key);
    if (v.isNumber())
        field = v.number().uint64Value();
    else if (!v.isNil())
        coder.failWithError("Volume " + key + " is not a number");
}

// A size that DeviceReads does not accept becomes 0. Zero stands for an unknown size, and
// initWithDictionary tests for it before dividing.
uint32_t validSectorSize(int64_t bytes)
{
    return DeviceReads::isValidSectorSize(static_cast<uint64_t>(bytes)) ? static_cast<uint32_t>(bytes) : 0;
}

} // namespace

Volume::Volume() = default;

Volume::~Volume()
{
    // The live-file index's nodes are in no tree; a scan that ended before freeing them
    // leaves them here.
    freeBtreeNormalScanNDIRs();
}

// Has to run before the first perSector call in initWithDictionary, which divides by the size set
// here.
void Volume::takeSectorSize(const Dict& record)
{
    u32BytesInSector = validSectorSize(record.int64ForKey("Preferred Block Size"));
    u32BytesInSectorForScanClasses = u32BytesInSector;
}

// The keys present choose one of three kinds of record: WhetherDiskDict for a whole disk,
// WhetherVolume for a mounted volume, otherwise a partition or found volume. The order of the
// tests matters, since the first matching key wins. A record whose WhetherVolume is false gives
// only the identity texts and still succeeds.
bool Volume::initWithDictionary(const DictRef& recordRef)
{
    if (!recordRef)
        return false;
    const Dict& record = *recordRef;
    // Captures this rather than the size, so it sees what takeSectorSize sets later. A partial
    // sector is dropped: 1000000 bytes at 512 give 1953 sectors. With an unknown size the answer
    // is 0.
    auto perSector = [this](uint64_t bytes) { return u32BytesInSector ? bytes / u32BytesInSector : 0; };

    if (record.contains("WhetherDiskDict")) {
        takeSectorSize(record);
        path = text(record, "Path");
        model = text(record, "device model");
        serial = text(record, "device serial");
        revision = text(record, "device revision");
        sizeInBytes = record.uint64ForKey("Size");
        sizeInSect = perSector(sizeInBytes);
        // With a blockSize of 1 a block is one sector, so the two totals are equal.
        totalBlocks = sizeInSect;
        volumeScanType = 3;
        HPlusVolStart = 0;
        blockSize = 1;
        maxFileID = 9;
        sigArray = Array::make();
        btreeSigArray = Array::make();
        mp3DoneArray = Array::make();
        mpgDoneArray = Array::make();
        btree = std::make_shared<BTreeTableClass>();
    } else if (record.contains("WhetherVolume")) {
        model = text(record, "device model");
        serial = text(record, "device serial");
        revision = text(record, "device revision");
        if (record.boolForKey("WhetherVolume")) {
            takeSectorSize(record);
            path = text(record, "Path");
            volumeName = text(record, "Volume Name");
            sizeInSect = perSector(record.uint64ForKey("Size"));
            parentDrivePath = text(record, "Parent Drive Path");
            // Only the exact text "Yes" counts; a missing key or another spelling means not
            // journaled.
            isJournaled = text(record, "journaled") == "Yes";
            volumeContent = text(record, "Content");
            supportsFileSystemRecovery = record.boolForKey("supportFileSystemRecovery");
            volumeScanType = 2;
            vibAtSector = 2;
            startSector = 0;
            HPlusVolStart = 0;
            blocksStartsAtSector = 0;
            maxFileID = 9;
            catalogExt.clear();
            extentsExt.clear();
            allocationExt.clear();
            sigArray = Array::make();
            btreeSigArray = Array::make();
            mp3DoneArray = Array::make();
            mpgDoneArray = Array::make();
            btree = std::make_shared<BTreeTableClass>();
            btreeNormalScan = std::make_shared<BTreeTableClass>();
            btreeFirstFileBlock = std::make_shared<BTreeTableClassUInt32>();
            btreeForUsedCatNodeSector = std::make_shared<BTreeTableClassUInt32>();
        }
    } else {
        // Checked before any field is touched, so a refused record leaves the volume as it was.
        if (!record.contains("Content"))
            return false;
        model = identity(record, "device model", "Model");
        serial = identity(record, "device serial", "Serial");
        revision = identity(record, "device revision", "Revision");
        takeSectorSize(record);
        path = text(record, "Path");
        volumeName = text(record, "Volume Name");
        // Already counted in sectors, unlike "Size" in the two branches above, so it is not
        // divided.
        sizeInSect = record.uint64ForKey("Volume Size In Sectors");
        startSector = record.uint64ForKey("Volume Start");
        // This volume may begin in the middle of the device its path names, where the two branches
        // above start at 0.
        HPlusVolStart = startSector;
        volumeScanType = static_cast<int>(record.int64ForKey("Volume Scan Type"));
        // The record's sector is read for scan type 1 only; the other types start with 0.
        vibAtSector = volumeScanType == 1 ? record.uint64ForKey("WhetherAlternateSector") : 0;
        volumeContent = text(record, "Content");
        maxFileID = 0;
        catNodeSize = 0;
        btree = std::make_shared<BTreeTableClass>();
        // One index under two names: what is added through btree is found through btreeAdvScan.
        // Code that replaces one must replace the other, as the reset and processDuplicateEntries
        // do.
        btreeAdvScan = btree;
        btreeForUsedCatNodeSector = std::make_shared<BTreeTableClassUInt32>();
        btreeFirstFileBlock = std::make_shared<BTreeTableClassUInt32>();
        catalogExt.clear();
        extentsExt.clear();
        allocationExt.clear();
    }
    initCommon();
    return true;
}

// The last step for all three kinds of record. It must follow the branches, because setCPath needs
// the path that they set, and it touches none of the fields that tell the kinds apart.
void Volume::initCommon()
{
    entryCount = folderCount = fileCount = 0;
    dataSize = 0;
    stopTreeThread = false;
    scanInfoSaved = previewWarningShown = openedScanInfo = false;
    lookForRtfAttachments = autoCrashRecovery = false;
    setCPath();
    // The braces value-initialise both nodes, so they begin without children or extents.
    advScanFolderArrayNDIR.reset(new NewDir{});
    advScanFileArrayNDIR.reset(new NewDir{});
    rtfdArray = Array::make();
    btreeOrph = std::make_shared<BTreeTableClassOrph>();
    btreeOrphAdvScanEntries = std::make_shared<BTreeTableClassOrph>();
    orphEntryCount = orphEntriesTotal = orphAdvScanEntryCount = orphAdvScanEntriesTotal = 0;
    orphanFoldersToLostFolders = false;
    progressHandOver().reset();
    bCancelScanning = false;
}

// A fresh start empties the arrays and counters but leaves the index trees as they stand. A
// resumed search does the reverse: it keeps arrays and counters and replaces the trees. Everything
// after the branches applies to both.
void Volume::resetSigArraysAndBtreesAndOthers()
{
    if (!autoCrashRecovery) {
        emptyOrMake(sigArray);
        emptyOrMake(btreeSigArray);
        emptyOrMake(mp3DoneArray);
        emptyOrMake(mpgDoneArray);
        entryCount = folderCount = fileCount = 0;
        dataSize = 0;
        maxFileID = 9;
        blocksStartsAtSector = 0;
    } else {
        // A resumed raw search keeps what the snapshot restored and builds its indexes anew.
        makeIfAbsent(sigArray);
        makeIfAbsent(btreeSigArray);
        makeIfAbsent(mp3DoneArray);
        makeIfAbsent(mpgDoneArray);
        btree = std::make_shared<BTreeTableClass>();
        btreeNormalScan = std::make_shared<BTreeTableClass>();
        btreeForUsedCatNodeSector = std::make_shared<BTreeTableClassUInt32>();
        // Assigned after btree has been replaced, so that both names lead to the new index again.
        btreeAdvScan = btree;
        btreeOrph = std::make_shared<BTreeTableClassOrph>();
        btreeOrphAdvScanEntries = std::make_shared<BTreeTableClassOrph>();
        lookForRtfAttachments = false;
    }
    catalogExt.clear();
    extentsExt.clear();
    allocationExt.clear();
    // A restored Volume has none; the carving's attachment matching needs one either way.
    emptyOrMake(rtfdArray);
    progressHandOver().reset();
    orphEntryCount = orphEntriesTotal = orphAdvScanEntryCount = orphAdvScanEntriesTotal = 0;
    stopTreeThread = false;
    scanInfoSaved = previewWarningShown = openedScanInfo = false;
    catNodeSize = 0;
    // Lowered together with stopTreeThread, because setStopTreeThread raises the two as a pair.
    // Either one left set would carry an old stop request into the next scan.
    bCancelScanning = false;
    dirFirstSigFound = nullptr;
    // The get40Blocks methods make the maps again when next asked, so no maps from before the
    // reset are used.
    freeSpaceMaps.reset();
}

// The key set depends on the scan type. Type 2, a mounted volume, leaves out startSector, model,
// serial and revision, and adds supportsFileSystemRecovery and parentDrivePath. initWithCoder
// makes the same split, so a key added or retyped here needs its counterpart there.
void Volume::encodeWithCoder(KeyedArchiver& coder) const
{
    const bool mounted = volumeScanType == 2;
    // Empty texts get no key at all; on reading, decodeText then leaves the new object's field
    // untouched.
    auto object = [&](const std::string& s, const char* key) {
        if (!s.empty())
            coder.encodeObject(s, key);
    };
    coder.encodeInt(volumeScanType, "volumeScanType");
    if (!mounted)
        coder.encodeObject(Value::unsignedInteger(startSector), "startSector");
    object(volumeName, "volumeName");
    object(volumeContent, "volumeContent");
    object(scanMode, "scanMode");
    object(path, "path");
    if (!mounted) {
        object(model, "model");
        object(serial, "serial");
        object(revision, "revision");
    }
    coder.encodeObject(Value::unsignedInteger(sizeInSect), "sizeInSect");
    // The signed cast keeps all 64 bits, and the cast back in initWithCoder restores the unsigned
    // value.
    coder.encodeInt64(static_cast<int64_t>(HPlusVolStart), "HPlusVolStart");
    coder.encodeInt(blockSize, "blockSize");
    coder.encodeInt64(static_cast<int64_t>(totalBlocks), "totalBlocks");
    if (mounted)
        coder.encodeBool(supportsFileSystemRecovery, "supportsFileSystemRecovery");
    coder.encodeInt(static_cast<int>(u32BytesInSector), "u32BytesInSector");
    if (mounted)
        object(parentDrivePath, "parentDrivePath");
    coder.encodeInt64(static_cast<int64_t>(blocksStartsAtSector), "blocksStartsAtSector");
    // Counts of 2^31 and more are stored as negative numbers and survive the round trip:
    // 3000000000 is kept as -1294967296 and read back as 3000000000.
    coder.encodeInt32(static_cast<int32_t>(entryCount), "entryCount");
    coder.encodeInt32(static_cast<int32_t>(folderCount), "folderCount");
    coder.encodeInt32(static_cast<int32_t>(fileCount), "fileCount");
    coder.encodeInt64(static_cast<int64_t>(dataSize), "dataSize");
    coder.encodeFloat(startPos, "startPos");
    coder.encodeFloat(endPos, "endPos");
    coder.encodeInt32(static_cast<int32_t>(maxFileID), "maxFileID");
    coder.encodeInt32(static_cast<int32_t>(u32RootDirectoryStart), "u32RootDirectoryStart");
    coder.encodeInt32(static_cast<int32_t>(u32RootDirectorySectors), "u32RootDirectorySectors");
}

// Ties the class name in an archive to initWithCoder. The name is part of the stored format, so
// changing it would cut off archives already written.
void Volume::registerArchiveClass()
{
    ArchiveClassRegistry::registerClass("Volume", [](KeyedUnarchiver& coder) -> ObjectRef { return initWithCoder(coder); });
}

// Sets the archived fields and what is derived from them. The signature arrays and indexes are not
// made here; resetSigArraysAndBtreesAndOthers supplies them when a search is resumed.
std::shared_ptr<Volume> Volume::initWithCoder(KeyedUnarchiver& coder)
{
    auto v = std::make_shared<Volume>();
    // Comes first because it decides which of the two key sets is read.
    v->volumeScanType = coder.decodeIntForKey("volumeScanType");
    if (v->volumeScanType == 2) {
        v->supportsFileSystemRecovery = coder.decodeBoolForKey("supportsFileSystemRecovery");
        decodeText(coder, "parentDrivePath", v->parentDrivePath);
    } else {
        decodeBoxed(coder, "startSector", v->startSector);
        decodeText(coder, "model", v->model);
        decodeText(coder, "serial", v->serial);
        decodeText(coder, "revision", v->revision);
    }
    decodeText(coder, "volumeName", v->volumeName);
    decodeText(coder, "volumeContent", v->volumeContent);
    decodeText(coder, "scanMode", v->scanMode);
    decodeText(coder, "path", v->path);
    decodeBoxed(coder, "sizeInSect", v->sizeInSect);
    v->HPlusVolStart = static_cast<uint64_t>(coder.decodeInt64ForKey("HPlusVolStart"));
    v->blockSize = coder.decodeIntForKey("blockSize");
    v->totalBlocks = static_cast<uint64_t>(coder.decodeInt64ForKey("totalBlocks"));
    // An archived size passes the same check as one from a device record, so an unacceptable value
    // turns into 0.
    v->u32BytesInSector = validSectorSize(coder.decodeIntForKey("u32BytesInSector"));
    v->blocksStartsAtSector = static_cast<uint64_t>(coder.decodeInt64ForKey("blocksStartsAtSector"));
    v->entryCount = static_cast<uint32_t>(coder.decodeInt32ForKey("entryCount"));
    v->folderCount = static_cast<uint32_t>(coder.decodeInt32ForKey("folderCount"));
    v->fileCount = static_cast<uint32_t>(coder.decodeInt32ForKey("fileCount"));
    v->dataSize = static_cast<uint64_t>(coder.decodeInt64ForKey("dataSize"));
    v->startPos = coder.decodeFloatForKey("startPos");
    v->endPos = coder.decodeFloatForKey("endPos");
    v->maxFileID = static_cast<uint32_t>(coder.decodeInt32ForKey("maxFileID"));
    v->u32RootDirectoryStart = static_cast<uint32_t>(coder.decodeInt32ForKey("u32RootDirectoryStart"));
    v->u32RootDirectorySectors = static_cast<uint32_t>(coder.decodeInt32ForKey("u32RootDirectorySectors"));
    // Derived rather than archived. Eight bits are enough for FAT, where a cluster has at most 128
    // sectors.
    v->u8SectorPerCluster = static_cast<uint8_t>(v->blockSize);
    v->setCPath();
    v->u32BytesInSectorForScanClasses = v->u32BytesInSector;
    // Failures are gathered by the coder and tested once: a single refused field discards the
    // whole object.
    return coder.failed() ? nullptr : v;
}

// Copies descriptive fields, sizes and counters. The tree, the indexes and the signature arrays
// stay out, so a scan on the copy does not add to those of the original.
std::shared_ptr<Volume> Volume::mutableCopyWithZone() const
{
    auto v = std::make_shared<Volume>();
    v->path = path;
    v->setCPath();
    v->volumeName = volumeName;
    v->model = model;
    v->serial = serial;
    v->revision = revision;
    v->sizeInSect = sizeInSect;
    v->HPlusVolStart = HPlusVolStart;
    v->blockSize = blockSize;
    v->volumeContent = volumeContent;
    v->scanMode = scanMode;
    v->totalBlocks = totalBlocks;
    v->supportsFileSystemRecovery = supportsFileSystemRecovery;
    v->u32BytesInSector = u32BytesInSector;
    v->startSector = startSector;
    v->parentDrivePath = parentDrivePath;
    v->blocksStartsAtSector = blocksStartsAtSector;
    v->entryCount = entryCount;
    v->fileCount = fileCount;
    v->folderCount = folderCount;
    v->dataSize = dataSize;
    v->maxFileID = maxFileID;
    v->startPos = startPos;
    v->endPos = endPos;
    v->u32RootDirectoryStart = u32RootDirectoryStart;
    v->u32RootDirectorySectors = u32RootDirectorySectors;
    v->u8SectorPerCluster = static_cast<uint8_t>(blockSize);
    // Its later archive picks its key set by the type, and its carving the sector size.
    v->volumeScanType = volumeScanType;
    v->u32BytesInSectorForScanClasses = u32BytesInSector;
    return v;
}

std::string Volume::description() const
{
    return format("%@ %@ %@ %@ %@ size:%@", textOrNil(volumeName), textOrNil(path), textOrNil(model),
        textOrNil(serial), textOrNil(revision), sizeInSect * 512);
}

// Sets both flags, so code that polls either of them sees the request. Passing false withdraws the
// request from both.
void Volume::setStopTreeThread(bool value)
{
    stopTreeThread = value;
    bCancelScanning = value;
}

// Can be called in any state, as the destructor does: a missing or empty index is skipped, and
// keys already cleared by an earlier call free nothing.
void Volume::freeBtreeNormalScanNDIRs()
{
    if (btreeNormalScan && !btreeNormalScan->empty())
        enumerateBTreeNormalScanForFreeingStartNode(btreeNormalScan->root());
}

// Frees the file nodes that the keys point to, not the index itself, so walking on into the
// branches stays valid after the keys of this node are done.
void Volume::enumerateBTreeNormalScanForFreeingStartNode(NodeType* node)
{
    // The index is a few levels deep (order 5), so recursion is bounded by its height.
    for (int i = 0; i < node->count(); ++i) {
        if (NewDir* dir = node->key(i)->dir()) {
            freeNDir(dir);
            // Without this a second pass over the same index, for instance from the destructor,
            // would free the node twice.
            node->key(i)->setNDIRPtr(nullptr);
        }
    }
    // A node with n keys has n + 1 branches, hence the <=: three keys have branches 0 to 3. nilPtr
    // marks a branch that leads nowhere.
    for (int i = 0; i <= node->count(); ++i)
        if (node->branch(i) != nilPtr)
            enumerateBTreeNormalScanForFreeingStartNode(node->branch(i));
}

void Volume::convertBigUniCharArrayToHost(char16_t* buffer, int count)
{
    // A negative count must be stopped before the cast, which would make a huge size of it.
    // Swapping is its own inverse, so a second call restores the buffer.
    if (count > 0)
        Utf16::swapBytes(buffer, static_cast<size_t>(count));
}

// Turns the raw result of a scan into the tree to be shown, telling the controller about each
// step. Files and folders are removed first, what remains is then rearranged and named, and the
// indexes go last.
void Volume::processDuplicateEntries()
{
    DictRef progress = Dict::make();
    // The controller gets its own copy of each state of the dictionary.
    auto send = [&progress] {
        DictRef copy = std::make_shared<Dict>(*progress);
        // The closure holds a reference of its own, so the copy lives as long as the call needs
        // it.
        ControllerServices::perform([copy](ControllerServices& c) { c.updateProgress(copy); }, true);
    };
    // logLine changes the log only; the helper tree step uses it to log two dots where the
    // controller gets three.
    auto status = [&](const char* text, const char* logLine = nullptr) {
        SystemLog::log(logLine ? logLine : text);
        progress->setObject(text, "Progress Status");
        send();
    };

    // These two entries stay in the dictionary, so every status up to the last one carries them
    // along.
    progress->setObject(Value::integer(0), "Progress Type");
    progress->setObject(Value::boolean(true), "Start Animation");
    status("Rearranging tree...");
    ControllerServices::perform([](ControllerServices& c) { c.rawScanCompleted(); }, true);

    // Without a root the tree passes are skipped, but the indexes are still released and the final
    // status is still sent.
    if (dirRoot) {
        if (filterTreeForMedia) {
            status("Removing non-media tree...");
            removeNonMediaFilesAndFolders(dirRoot);
        }
        // Follows the media filter so that folders which the filter has emptied can go as well.
        status("Removing empty tree...");
        removeZeroSizeFolders(dirRoot);
        status("Rearranging tree (step 2)...");
        rearrangeTreeFromDir(dirRoot);
        status("Removing deleted tree...");
        rearrangeDeletedTree(dirRoot);
        status("Fixing names...");
        fixNilFileNames(dirRoot);
        // Last of the passes, since a later change to the children lists would leave the direct
        // arrays out of date.
        status("Optimizing Tree...");
        fillChildrenDirectArrays(dirRoot);
    }

    status("Removing helper trees...", "Removing helper trees..");
    // From here on these members are null, and code that runs later has to test for that, as
    // freeBtreeNormalScanNDIRs does.
    sigArray = nullptr;
    btreeSigArray = nullptr;
    btree = nullptr;
    btreeAdvScan = nullptr; // the same index as btree
    btreeNormalScan = nullptr;
    btreeFirstFileBlock = nullptr;
    btreeForUsedCatNodeSector = nullptr;
    btreeForVIBCreateDate = nullptr;
    btreeOrph = nullptr;
    btreeOrphAdvScanEntries = nullptr;

    // A new dictionary, so that the stop entry is not sent together with the start entry. The
    // lambdas captured progress by reference and therefore send the new one.
    progress = Dict::make();
    progress->setObject(Value::boolean(true), "Stop Animation");
    status("Rearranging tree (done)...");
}

// This and the five methods after it each make a HfsHeaderChecks for one call. What one step finds
// reaches the next only through the volume's fields. None of them opens a device session itself.
bool Volume::initializeVIB()
{
    return HfsHeaderChecks(*this).initializeVIB();
}

void Volume::fillVIB()
{
    HfsHeaderChecks(*this).fillVIB();
}

HfsReadResult Volume::checkCatalogAndExtentsFile()
{
    return HfsHeaderChecks(*this).checkCatalogAndExtentsFile();
}

void Volume::getCatalogExtFromVIB()
{
    HfsHeaderChecks(*this).getCatalogExtFromVIB();
}

void Volume::fillAllocationExt()
{
    HfsHeaderChecks(*this).fillAllocationExt();
}

void Volume::checkAllocationFile()
{
    HfsHeaderChecks(*this).checkAllocationFile();
}

// The node searches work the same way: the helper ends with the call, and what it has found must
// be in the volume by then.
void Volume::enumerateLevel2IndexNodes()
{
    CatalogNodeSearch(*this).enumerateLevel2IndexNodes();
}

void Volume::searchForLevel2IndexNodes()
{
    CatalogNodeSearch(*this).searchForLevel2IndexNodes();
}

void Volume::searchForLeafNodes()
{
    CatalogNodeSearch(*this).searchForLeafNodes();
}

// The descriptor alone decides; no state of this volume is consulted.
bool Volume::verifyLeafNodeDesc(const BTNodeDescriptor_& desc)
{
    return CatalogNodes::verifyLeafNodeDesc(desc);
}

bool Volume::sectorIsInCatalogFile(uint64_t sector) const
{
    return CatalogNodeSearch::sectorIsInCatalogFile(*this, sector);
}

bool Volume::sectorIsInThisExtArray(const std::vector<Extent>& extents, uint64_t sector) const
{
    return CatalogNodeSearch::sectorIsInThisExtArray(*this, extents, sector);
}

// The session is a named local, so it lasts until the scan has returned its result. An unnamed
// temporary would end before the scan began.
bool Volume::makeTree()
{
    DeviceReadSession session(cPath);
    return HfsNormalScan(*this).makeTree();
}

bool Volume::readFilesAndFolders()
{
    DeviceReadSession session(cPath);
    return HfsNormalScan(*this).readFilesAndFolders();
}

// Each of the three live-file methods makes its own LiveFileIndex, so they share nothing but the
// volume itself.
void Volume::startMakingTreeDeletedFileScan()
{
    LiveFileIndex(*this).startMakingTreeDeletedFileScan();
}

bool Volume::makeTreeDeletedFileScan()
{
    return LiveFileIndex(*this).makeTreeDeletedFileScan();
}

bool Volume::readFilesAndFoldersDeletedFileScan()
{
    return LiveFileIndex(*this).readFilesAndFoldersDeletedFileScan();
}

void Volume::getJournalSizeAndStart()
{
    JournalPlace::getJournalSizeAndStart(*this);
}

void Volume::searchCatFragsForDeletedFiles()
{
    JournalCatalogSearch(*this).searchCatFragsForDeletedFiles();
}

void Volume::processCatFragForDeletedFiles(uint64_t sector, const std::optional<std::string>& timeRemaining)
{
    JournalCatalogSearch(*this).processCatFragForDeletedFiles(sector, timeRemaining);
}

void Volume::searchJournalForExtraExtents()
{
    JournalExtentSearch(*this).searchJournalForExtraExtents();
}

void Volume::rearrangeExtsFound(NewDir* dir)
{
    ExtentFragmentJoin(*this).rearrangeExtsFound(dir);
}

void Volume::processOrphanEntriesWithIncrement(bool increment, bool showVolNameOnly)
{
    OrphanEntries(*this).processOrphanEntriesWithIncrement(increment, showVolNameOnly);
}

void Volume::processOrphanAdvScanEntriesWithIncrement(bool increment, bool showVolNameOnly)
{
    OrphanEntries(*this).processOrphanAdvScanEntriesWithIncrement(increment, showVolNameOnly);
}

void Volume::processOrphanAdvScanEntriesRun2WithIncrement(bool increment, bool showVolNameOnly)
{
    OrphanEntries(*this).processOrphanAdvScanEntriesRun2WithIncrement(increment, showVolNameOnly);
}

bool Volume::makeAdvTree()
{
    DeviceReadSession session(cPath);
    return AdvancedTreeScan(*this).makeAdvTree();
}

void Volume::searchCatFrags()
{
    DeviceReadSession session(cPath);
    CatalogFragmentSearch(*this).searchCatFrags();
}

// Opens no session of its own, unlike searchCatFrags, which holds one for the whole search.
void Volume::processCatFrags(uint64_t sector)
{
    CatalogFragmentSearch(*this).processCatFrags(sector);
}

bool Volume::getIfUnusedSectorForCatalogNode(uint64_t sector)
{
    return CatalogFragmentSearch(*this).getIfUnusedSectorForCatalogNode(sector);
}

bool Volume::checkFATFileSystemHealthy()
{
    DeviceReadSession session(cPath);
    return FatFileSystemRecovery(*this).checkFATFileSystemHealthy();
}

bool Volume::startFATFileSystemRecovery()
{
    DeviceReadSession session(cPath);
    return FatFileSystemRecovery(*this).startFATFileSystemRecovery();
}

bool Volume::enumerateDirectoryEntry(uint32_t firstSector, bool rootDirectory,
    const std::optional<std::vector<uint32_t>>& FATDetails, NewDir* parent)
{
    DeviceReadSession session(cPath);
    // Without a FAT geometry the answer is false, and the && keeps the empty geometry from being
    // dereferenced.
    return fatGeometry && FatDirectoryWalk(*this, *fatGeometry).enumerateDirectoryEntry(firstSector, rootDirectory, FATDetails, parent);
}

// Gives the folder's clusters followed by the value that ended the chain: clusters 5, 6 and 9 come
// back as those three and then the end value. A caller must not take the last element for a
// cluster. No value at all means that the chain could not be had.
std::optional<std::vector<uint32_t>> Volume::storeClusterDetailsOfFolder(uint32_t firstCluster)
{
    // With no geometry the list holds only the FAT32 end-of-chain mark, which has the form of a
    // chain without clusters.
    if (!fatGeometry)
        return std::vector<uint32_t>{0x0FFFFFFF};
    DeviceReadSession session(cPath);
    std::optional<FatTable::Chain> chain
        = FatTable(*this, HPlusVolStart, *fatGeometry).chain(firstCluster, fatGeometry->clusterCount, true);
    if (!chain)
        return std::nullopt;
    chain->clusters.push_back(chain->endValue);
    // The clusters are a member of a local, which return does not move by itself; without
    // std::move the whole vector would be copied.
    return std::move(chain->clusters);
}

// The span's fixed extent makes the compiler insist on exactly 40 places, one for each block asked
// about.
void Volume::get40BlocksUsedStatusFromBlock(uint32_t block, std::span<uint8_t, 40> boolArray)
{
    // Made on first use and then kept, unlike the helpers above, so that later calls and the FAT
    // variant below use the same object until a reset drops it.
    if (!freeSpaceMaps)
        freeSpaceMaps = std::make_unique<FreeSpaceMaps>();
    freeSpaceMaps->get40BlocksUsedStatusFromBlock(*this, block, boolArray);
}

void Volume::get40BlocksUsedStatusOfFATFromBlock(uint32_t cluster, std::span<uint8_t, 40> boolArray)
{
    if (!freeSpaceMaps)
        freeSpaceMaps = std::make_unique<FreeSpaceMaps>();
    freeSpaceMaps->get40BlocksUsedStatusOfFATFromBlock(*this, cluster, boolArray);
}

// Works without freeSpaceMaps, so it can stay const and be called before any maps exist.
std::optional<uint32_t> Volume::getAllocationBlockForBlock(uint32_t block, uint32_t& returnedBitIndex) const
{
    return FreeSpaceMaps::getAllocationBlockForBlock(*this, block, returnedBitIndex);
}

// Names the same controller method that processDuplicateEntries calls, so progress during and
// after a scan arrives at one place.
void Volume::myTimerFireMethod()
{
    handOverProgress(&ControllerServices::updateProgress);
}

// This and the four scan starters below hold one device session for the whole call.
// RawSearch::installed() is evaluated at every start, so a scan works with whatever is installed
// at that moment.
void Volume::scanForDeletedFiles(const ArrayRef& volumeScanOptions)
{
    DeviceReadSession session(cPath);
    ScanThreads(*this, RawSearch::installed()).scanForDeletedFiles(volumeScanOptions);
}

void Volume::scanForDeletedFilesHFS(const ArrayRef& volumeScanOptions)
{
    DeviceReadSession session(cPath);
    ScanThreads(*this, RawSearch::installed()).scanForDeletedFilesHFS(volumeScanOptions);
}

void Volume::scanForDeletedFilesFAT(const ArrayRef& volumeScanOptions)
{
    DeviceReadSession session(cPath);
    ScanThreads(*this, RawSearch::installed()).scanForDeletedFilesFAT(volumeScanOptions);
}

void Volume::scanForDeletedFilesDisk(const ArrayRef& diskScanOptions)
{
    DeviceReadSession session(cPath);
    ScanThreads(*this, RawSearch::installed()).scanForDeletedFilesDisk(diskScanOptions);
}

void Volume::startMakingTree(const ArrayRef& treeScanOptions)
{
    DeviceReadSession session(cPath);
    ScanThreads(*this, RawSearch::installed()).startMakingTree(treeScanOptions);
}

// The leading :: reaches the global flag; inside the class the bare name would mean the member
// function stopPreventingSleep.
void Volume::startPreventingSleep()
{
    ::stopPreventingSleep = false;
    // Comes after the flag is lowered, so that the new thread does not find a stop request from an
    // earlier run.
    StartThread();
}

// Only raises the flag and returns at once; it does not wait for the thread to end.
void Volume::stopPreventingSleep()
{
    ::stopPreventingSleep = true;
}
