#pragma once

#include "Array.h"
#include "DMedia.h"
#include "Dict.h"
#include "BTNodeDescriptor_.h"
#include "Extent.h"
#include "FatGeometry.h"
#include "NewDirStore.h"
#include "NewDirViewStore.h"
#include "NodeType.h"
#include "TreePostProcessing.h"
#include "TreeRecordWriter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class BTreeTableClass;
class BTreeTableClassOrph;
class BTreeTableClassUInt32;
class FreeSpaceMaps;
class KeyedUnarchiver;

// The object one scan runs on: a disk or volume (a DMedia, which reads it) with the scan's
// settings, the indexes it builds, its counters and the recovered tree. Built on the main
// thread from a drive-list, partition or found-volume record, or restored from an archive;
// one scan thread works on it at a time. The main thread only raises stopTreeThread (through
// setStopTreeThread) and pauseThread while the scan runs.
//
// The node store and the post-processing passes are reached through the Volume as well
// (addChild, removeChildAtIndex, suggestedRepeatFileName, ...). The tree under dirRoot is
// freed by the views, not by the Volume.
class Volume : public DMedia, public NewDirStore, public TreePostProcessing {
public:
    Volume();
    ~Volume() override;

    // Construction from a whole-disk record ("WhetherDiskDict"), a mounted-volume record
    // ("WhetherVolume"), or a partition or found-volume record. False for a null record and
    // for a partition or found-volume record without "Content". A "Preferred Block Size" the
    // reads would refuse is held as 0, so that the Volume never reads.
    bool initWithDictionary(const DictRef& record);

    // The per-scan reset, the first step of every scan thread; keeps or renews state by
    // autoCrashRecovery.
    void resetSigArraysAndBtreesAndOthers();

    // Archive of class "Volume" with the key set of its volumeScanType
    // (docs/formats/volume-archive.md). A restored Volume has no tree, indexes or arrays;
    // its sector size for the validators is its own.
    std::string className() const override { return "Volume"; }
    std::vector<std::string> classHierarchy() const override { return {"Volume", "DMedia", "NSObject"}; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    static std::shared_ptr<Volume> initWithCoder(KeyedUnarchiver& coder);
    // Makes archives of Volume readable (see ArchivableClasses). Any thread.
    static void registerArchiveClass();
    // A new, otherwise empty Volume with the description, settings and counters, its
    // volumeScanType included.
    std::shared_ptr<Volume> mutableCopyWithZone() const;
    std::shared_ptr<DMedia> mutableCopy() const override { return mutableCopyWithZone(); }
    // "volumeName path model serial revision size:bytes", the size as sizeInSect × 512.
    std::string description() const override;

    void setCPath() { cPath = path; }
    // Sets the stop request and the validators' bCancelScanning together; main thread.
    void setStopTreeThread(bool value);
    // The one-second tick, on the main thread: a scan's ready progress goes to updateProgress.
    void myTimerFireMethod() override;
    void setRawSearchStart(float start, float end)
    {
        startPos = start;
        endPos = end;
    }

    // Node store operations that need the Volume: frees every node that btreeNormalScan
    // holds (the deleted-file scan's nodes of files the catalog still lists, which are in no
    // folder), walking its index nodes from the root. The destructor frees what is left.
    void freeBtreeNormalScanNDIRs();
    void enumerateBTreeNormalScanForFreeingStartNode(NodeType* node);
    static void convertBigUniCharArrayToHost(char16_t* buffer, int count);

    // Appends a tree record of the node to fd (the snapshot data file); false when a write
    // failed, which is logged once per Volume.
    bool writeDir(const NewDir* dir, int fd) { return treeRecordWriter_.writeDir(dir, fd); }
    static void convertNDir(const NewDir* dir, HFSPlusDir& header) { TreeRecordWriter::convertNDir(dir, header); }
    static void convertHostUniCharArrayToBig(char16_t* buffer, int count)
    {
        TreeRecordWriter::convertHostUniCharArrayToBig(buffer, count);
    }

    // The end of every scan that did not give up: deletes the snapshot files, cuts, counts
    // and names the tree, builds its direct arrays and releases the scan's indexes, telling
    // the controller each step. Scan thread.
    void processDuplicateEntries();

    // The scan's stop request, which the extents lookup (DMedia::extentsForID) polls.
    bool stopRequested() const override { return stopTreeThread.load(); }

    // HFS+ steps, on the scan thread. Header checks and node mapping (HfsHeaderChecks).
    bool initializeVIB();
    void fillVIB();
    HfsReadResult checkCatalogAndExtentsFile();
    void getCatalogExtFromVIB();
    void fillAllocationExt();
    void checkAllocationFile();
    uint64_t catNodeToSector(uint32_t node) const { return catalogNodeToSector(node); }
    uint64_t extNodeToSector(uint32_t node) const { return extentsNodeToSector(node); }
    // The catalog's leaf nodes besides the leaf chain (CatalogNodeSearch).
    void enumerateLevel2IndexNodes();
    void searchForLevel2IndexNodes();
    void searchForLeafNodes();
    static bool verifyLeafNodeDesc(const BTNodeDescriptor_& desc);
    bool sectorIsInCatalogFile(uint64_t sector) const;
    bool sectorIsInThisExtArray(const std::vector<Extent>& extents, uint64_t sector) const;
    // The normal scan (HfsNormalScan), reading the volume through one DeviceReadSession.
    bool makeTree();
    bool readFilesAndFolders();
    // The deleted-file scan: the live-file index (LiveFileIndex), the journal's place
    // (JournalPlace), its search for deleted entries (JournalCatalogSearch) and for their
    // further extents (JournalExtentSearch, ExtentFragmentJoin). convertHPlusExtentKey is
    // DMedia's.
    void startMakingTreeDeletedFileScan();
    bool makeTreeDeletedFileScan();
    bool readFilesAndFoldersDeletedFileScan();
    void getJournalSizeAndStart();
    void searchCatFragsForDeletedFiles();
    void processCatFragForDeletedFiles(uint64_t sector, const std::optional<std::string>& timeRemaining);
    void searchJournalForExtraExtents();
    void rearrangeExtsFound(NewDir* dir);
    // The end of every scan thread; no node's path needs mending, so it does nothing.
    void fixPathNames(NewDir*) {}
    // The orphan passes (OrphanEntries).
    void processOrphanEntriesWithIncrement(bool increment, bool showVolNameOnly);
    void processOrphanAdvScanEntriesWithIncrement(bool increment, bool showVolNameOnly);
    void processOrphanAdvScanEntriesRun2WithIncrement(bool increment, bool showVolNameOnly);
    // The advanced scan (AdvancedTreeScan, CatalogFragmentSearch), reading the volume through
    // one DeviceReadSession; sectors are device sectors.
    bool makeAdvTree();
    void searchCatFrags();
    void processCatFrags(uint64_t sector);
    bool getIfUnusedSectorForCatalogNode(uint64_t sector);

    // FAT steps, on the scan thread (FatFileSystemRecovery, FatDirectoryWalk, FatTable). The
    // chain of a first cluster is the clusters that follow it and last its end value;
    // nullopt when a FAT read failed.
    bool checkFATFileSystemHealthy();
    bool startFATFileSystemRecovery();
    bool enumerateDirectoryEntry(uint32_t firstSector, bool rootDirectory,
        const std::optional<std::vector<uint32_t>>& FATDetails, NewDir* parent);
    std::optional<std::vector<uint32_t>> storeClusterDetailsOfFolder(uint32_t firstCluster);
    // The free-space maps of the raw search (FreeSpaceMaps), on the carving thread.
    void get40BlocksUsedStatusFromBlock(uint32_t block, std::span<uint8_t, 40> boolArray);
    void get40BlocksUsedStatusOfFATFromBlock(uint32_t cluster, std::span<uint8_t, 40> boolArray);
    std::optional<uint32_t> getAllocationBlockForBlock(uint32_t block, uint32_t& returnedBitIndex) const;

    // The bodies of the scan threads (ScanThreads), with the raw search installed
    // (RawSearch::install); the controller runs one on a worker that holds the Volume
    // (ScanThreads::detach). A mounted volume, partition or found volume
    // (volumeScanOptions; the first hands over to the HFS+ or FAT body), a whole disk
    // (diskScanOptions), or the tree scan of a partition, a found volume or a mounted HFS+
    // volume (treeScanOptions). Each ends with "Tree Complete", or with
    // destroyVolumeAndBackToPartList when a normal tree scan finds no key structures.
    void scanForDeletedFiles(const ArrayRef& volumeScanOptions);
    void scanForDeletedFilesHFS(const ArrayRef& volumeScanOptions);
    void scanForDeletedFilesFAT(const ArrayRef& volumeScanOptions);
    void scanForDeletedFilesDisk(const ArrayRef& diskScanOptions);
    void startMakingTree(const ArrayRef& treeScanOptions);
    // Sleep prevention around a long step: the first clears the global stopPreventingSleep
    // and starts a prevention thread, the second sets the flag, which ends every one.
    void startPreventingSleep();
    void stopPreventingSleep();

    // Setters; getters are the fields. Array setters keep a copy of the array, the tree and
    // btreeFirstFileBlock setters the reference itself.
    void setParentDrivePath(std::string value) { parentDrivePath = std::move(value); }
    void setMaxFileID(uint32_t value) { maxFileID = value; }
    void setMp3DoneArray(const ArrayRef& value) { mp3DoneArray = copyOf(value); }
    void setMpgDoneArray(const ArrayRef& value) { mpgDoneArray = copyOf(value); }
    void setRtfdArray(const ArrayRef& value) { rtfdArray = copyOf(value); }
    void setLookForRtfAttachments(bool value) { lookForRtfAttachments = value; }
    void setFoundName(std::string value) { foundName = std::move(value); }
    void setFoundParentPath(std::string value) { foundParentPath = std::move(value); }
    void setBlocksStartsAtSector(uint64_t value) { blocksStartsAtSector = value; }
    void setFilterTreeForMedia(bool value) { filterTreeForMedia = value; }
    void setOpenedScanInfo(bool value) { openedScanInfo = value; }
    void setPreviewWarningShown(bool value) { previewWarningShown = value; }
    void setScanInfoSaved(bool value) { scanInfoSaved = value; }
    void setPauseThread(bool value) { pauseThread.store(value); }
    void setU8SectorPerCluster(uint8_t value) { u8SectorPerCluster = value; }
    void setU32RootDirectoryStart(uint32_t value) { u32RootDirectoryStart = value; }
    void setU32RootDirectorySectors(uint32_t value) { u32RootDirectorySectors = value; }
    void setStartPos(float value) { startPos = value; }
    void setEndPos(float value) { endPos = value; }
    void setVolumeContent(std::string value) { volumeContent = std::move(value); }
    void setTotalBlocks(uint64_t value) { totalBlocks = value; }
    void setSupportsFileSystemRecovery(bool value) { supportsFileSystemRecovery = value; }
    void setEntryCount(uint32_t value) { entryCount = value; }
    void setFileCount(uint32_t value) { fileCount = value; }
    void setFolderCount(uint32_t value) { folderCount = value; }
    void setDataSize(uint64_t value) { dataSize = value; }
    void setBtreeFirstFileBlock(std::shared_ptr<BTreeTableClassUInt32> value) { btreeFirstFileBlock = std::move(value); }
    void setStartSector(uint64_t value) { startSector = value; }
    void setVolumeName(std::string value) { volumeName = std::move(value); }
    void setScanMode(std::string value) { scanMode = std::move(value); }
    void setSizeInBytes(uint64_t value) { sizeInBytes = value; }
    void setDirRoot(NewDir* value) { dirRoot = value; }
    void setVolumeScanType(int value) { volumeScanType = value; }
    void setFileSystem(std::string value) { fileSystem = std::move(value); }

    // Description of the volume, from its record.
    uint64_t startSector = 0; // first device sector of a partition or found volume
    std::string volumeName;
    std::string volumeContent; // "Apple..." for HFS+ and HFSX, "FAT..." for FAT
    std::string parentDrivePath;
    std::string fileSystem;
    bool isJournaled = false;
    bool supportsFileSystemRecovery = false;
    int volumeScanType = 0; // 0 partition-table entry, 1 found volume, 2 mounted volume, 3 whole disk
    uint64_t totalBlocks = 0;

    // Scan settings.
    std::string scanMode; // "Normal Scan" or "Advanced Scan"
    int treeScanMode = 0;
    bool filterTreeForMedia = false;
    bool autoCrashRecovery = false;

    // Control.
    std::atomic<bool> stopTreeThread{false};
    std::atomic<bool> pauseThread{false};
    bool aborting = false;
    bool openedScanInfo = false;
    bool scanInfoSaved = false;
    bool previewWarningShown = false;

    // Result, whichever step builds it.
    NewDir* dirRoot = nullptr;
    uint32_t entryCount = 0;
    uint32_t folderCount = 0;
    uint32_t fileCount = 0;
    uint64_t dataSize = 0;
    uint32_t maxFileID = 0;
    uint64_t blocksStartsAtSector = 0;
    // Folders by identifier, and the first blocks of the files found (which the raw search
    // passes over).
    std::shared_ptr<BTreeTableClass> btree;
    std::shared_ptr<BTreeTableClassUInt32> btreeFirstFileBlock;

    // HFS+ steps.
    uint64_t vibAtSector = 0; // the header's sector when the record tells it, else 0
    // btreeAdvScan, when set, is the same object as btree.
    std::shared_ptr<BTreeTableClass> btreeNormalScan;
    std::shared_ptr<BTreeTableClass> btreeAdvScan;
    std::shared_ptr<BTreeTableClassOrph> btreeOrph;
    std::shared_ptr<BTreeTableClassOrph> btreeOrphAdvScanEntries;
    NewDir* dirLostFiles = nullptr;
    NewDir* dirLostFolders = nullptr;
    // Folders the orphan passes could not place, with what lies below them: out of the tree
    // (indexes may still name them), owned here and freed with the Volume.
    NewDirStore::OwnedTree dirUnplacedOrphans;
    uint64_t journalStart = 0; // bytes from the volume's start
    uint64_t journalSize = 0;
    // Set by the journal search: the orphan pass hangs folders it cannot place in "Lost
    // Folders" instead of leaving them out of the tree.
    bool orphanFoldersToLostFolders = false;
    uint32_t leafRecords = 0;
    int catTreeDepth = 0;
    std::vector<Extent> allocationExt;
    ArrayRef CatNodeArray;
    ArrayRef leafNodePointerArray;      // boxed u32 node numbers; may be nil
    std::vector<Extent> catalogExtAsPerVIB;
    ArrayRef leafNodePointerTotalArray; // boxed u32 node numbers; may be nil
    // Holders of entries of the advanced scan; owned by the Volume, their children are not.
    NewDirViewStore::OwnedHolder advScanFolderArrayNDIR;
    NewDirViewStore::OwnedHolder advScanFileArrayNDIR;
    bool advScanEntriesCanBePutIntoOrphanEntryArray = false;
    bool level2IndexNodeHasProblems = false;
    uint32_t orphEntryCount = 0;
    uint32_t orphEntriesTotal = 0;
    uint32_t orphAdvScanEntryCount = 0;
    uint32_t orphAdvScanEntriesTotal = 0;
    double startDate = 0; // seconds, of the steady clock

    // FAT steps.
    uint8_t u8SectorPerCluster = 0;
    uint16_t u16ReservedSectorCount = 0;
    uint16_t u16NumberOfFats = 0;
    uint16_t u16ProcessedDirEntryInRootDirectory = 0;
    uint32_t u32FATSize = 0;
    uint32_t u32RootDirectoryStart = 0;
    uint32_t u32RootDirectorySectors = 0;
    bool bFATOneIsHealthy = false;
    uint64_t u64SaveVolumeStart = 0;

    // FAT steps: the geometry of the last boot sector that passed its checks, which the
    // fields above are set from and the walk, the chains and the FAT map read; and what the
    // free-space maps keep between windows (renewed by the reset).
    std::optional<FatGeometry> fatGeometry;
    std::unique_ptr<FreeSpaceMaps> freeSpaceMaps;

    // Raw carving.
    ArrayRef sigArray;
    ArrayRef btreeSigArray;
    float startPos = 0; // percent of the medium to search
    float endPos = 0;
    // The sector size the validators' scan context is made with for this Volume's carving:
    // set from the record by construction and from the Volume's own sector size when it is
    // restored or copied.
    uint32_t u32BytesInSectorForScanClasses = 512;
    ArrayRef mp3DoneArray;
    ArrayRef mpgDoneArray;
    ArrayRef rtfdArray;
    bool lookForRtfAttachments = false;
    std::string foundName;
    std::string foundParentPath;
    NewDir* dirFirstSigFound = nullptr;

    bool aifFileSelectionFlag = false, amrFileSelectionFlag = false, aviFileSelectionFlag = false,
         arwFileSelectionFlag = false, bmpFileSelectionFlag = false, cr2FileSelectionFlag = false,
         crwFileSelectionFlag = false, dngFileSelectionFlag = false, gifFileSelectionFlag = false,
         jpgFileSelectionFlag = false, k25FileSelectionFlag = false, kdcFileSelectionFlag = false,
         dcrFileSelectionFlag = false, leicaFileSelectionFlag = false, midFileSelectionFlag = false,
         movFileSelectionFlag = false, m4aFileSelectionFlag = false, m4bFileSelectionFlag = false,
         m4vFileSelectionFlag = false, mp3FileSelectionFlag = false, mp4FileSelectionFlag = false,
         mpgFileSelectionFlag = false, mrwFileSelectionFlag = false, nefFileSelectionFlag = false,
         orfFileSelectionFlag = false, pngFileSelectionFlag = false, pefFileSelectionFlag = false,
         psdFileSelectionFlag = false, rafFileSelectionFlag = false, rawPanasonicFileSelectionFlag = false,
         raFileSelectionFlag = false, rmFileSelectionFlag = false, sr2FileSelectionFlag = false,
         srfFileSelectionFlag = false, threeFrFileSelectionFlag = false, threeGpFileSelectionFlag = false,
         threeGTwoFileSelectionFlag = false, tiffFileSelectionFlag = false, wavFileSelectionFlag = false,
         x3fFileSelectionFlag = false;

    // Type folders of the photo method; nodes of the tree.
    NewDir *dirAif = nullptr, *dirAmr = nullptr, *dirArw = nullptr, *dirAvi = nullptr, *dirBmp = nullptr,
           *dirCr2 = nullptr, *dirCrw = nullptr, *dirDcr = nullptr, *dirDng = nullptr, *dirGif = nullptr,
           *dirJpg = nullptr, *dirK25 = nullptr, *dirKdc = nullptr, *dirLeica = nullptr, *dirM4a = nullptr,
           *dirM4b = nullptr, *dirM4v = nullptr, *dirMid = nullptr, *dirMov = nullptr, *dirMp3 = nullptr,
           *dirMp4 = nullptr, *dirMpg = nullptr, *dirMrw = nullptr, *dirNef = nullptr, *dirOrf = nullptr,
           *dirPef = nullptr, *dirPng = nullptr, *dirPsd = nullptr, *dirRa = nullptr, *dirRaf = nullptr,
           *dirRm = nullptr, *dirRawPanasonic = nullptr, *dirRawJpg = nullptr, *dirSr2 = nullptr,
           *dirThreeFR = nullptr, *dirThreeGTwo = nullptr, *dirThreeGP = nullptr, *dirTiff = nullptr,
           *dirWav = nullptr, *dirX3f = nullptr;

private:
    static ArrayRef copyOf(const ArrayRef& value) { return value ? std::make_shared<Array>(*value) : nullptr; }
    void initCommon();
    // The record's sector size for the reads and for the validators.
    void takeSectorSize(const Dict& record);

    TreeRecordWriter treeRecordWriter_;
};
