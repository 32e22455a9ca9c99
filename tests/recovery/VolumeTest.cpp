/*
 * Exercises a Volume from its construction out of a record dictionary, through the reset before a
 * scan, to post-processing, archiving and copying. Small builders supply the records for a whole
 * disk, a mounted volume and a partition or found volume, while filledVolume sets fields directly
 * for the archive, copy and description tests. The fixture raises the global bCancelScanning
 * before a test starts, so that initialisation has to lower it. Post-processing is observed
 * through a recording controller and a log capture, which are created before
 * processDuplicateEntries runs.
 */
#include "BTreeTableClass.h"
#include "CancelScanning.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LogCapture.h"
#include "RecordingController.h"
#include "TestTrees.h"
#include "Volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The byte size divides evenly by the block size: 1,000,000,000 / 512 = 1,953,125, the sector
// count WholeDiskRecord expects.
DictRef diskRecord()
{
    return Dict::make({{"Path", "/dev/sdb"}, {"Size", Value::unsignedInteger(1'000'000'000)},
        {"Preferred Block Size", Value::integer(512)}, {"WhetherDiskDict", Value::boolean(true)},
        {"device model", "Cruzer"}, {"device serial", "S1"}, {"device revision", "1.0"}});
}

// The defaults describe a journaled volume of 4096 * 1000 bytes, which gives 1000 sectors of 4096.
// The two parameters vary the entries whose exact value changes the outcome of initialisation.
DictRef volumeRecord(const char* journaled = "Yes", bool whetherVolume = true)
{
    return Dict::make({{"Path", "/dev/sdb2"}, {"Size", Value::unsignedInteger(4096ull * 1000)},
        {"Preferred Block Size", Value::integer(4096)}, {"WhetherVolume", Value::boolean(whetherVolume)},
        {"Volume Name", "Photos"}, {"Content", "Apple_HFS"}, {"journaled", journaled},
        {"supportFileSystemRecovery", Value::boolean(true)}, {"Parent Drive Path", "/dev/sdb"},
        {"device model", "Cruzer"}, {"device serial", "S1"}, {"device revision", "1.0"}});
}

// Partition (0) and found-volume (1) records carry the disk's identity as "Model" and so on.
DictRef partitionRecord(int scanType)
{
    // Size and start are given in sectors here, so they are expected back unchanged, without a
    // division by the block size. The alternate sector lies two before the end of the volume: 2048
    // + 204800 - 2 = 206846.
    return Dict::make({{"Path", "/dev/sdb"}, {"Preferred Block Size", Value::integer(512)},
        {"Volume Name", "Old"}, {"Volume Size In Sectors", Value::unsignedInteger(204800)},
        {"Volume Start", Value::unsignedInteger(2048)}, {"Volume Scan Type", Value::integer(scanType)},
        {"WhetherAlternateSector", Value::unsignedInteger(206846)}, {"Content", "Apple_HFS"},
        {"Model", "Cruzer"}, {"Serial", "S1"}, {"Revision", "1.0"}});
}

class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration has to come before an archive holding a Volume is decoded, because the
        // unarchiver finds the class through its registry.
        Volume::registerArchiveClass();
        // Starts as true so that the check for false in expectCommonConstruction proves that
        // initWithDictionary cleared the flag. Starting from false, that check would pass even if
        // nothing had touched it.
        bCancelScanning = true;
    }
    // The flag is global and outlives the fixture, so a true left behind would carry over into
    // later code.
    void TearDown() override { bCancelScanning = false; }

    // What holds after a successful initWithDictionary whatever the kind of record, even one that
    // turns out not to be a volume. A failed ASSERT in here returns from this helper alone; the
    // calling test carries on.
    static void expectCommonConstruction(const Volume& v)
    {
        EXPECT_EQ(v.entryCount + v.folderCount + v.fileCount, 0u);
        EXPECT_EQ(v.dataSize, 0u);
        EXPECT_FALSE(v.stopTreeThread || v.scanInfoSaved || v.previewWarningShown || v.openedScanInfo);
        EXPECT_FALSE(v.lookForRtfAttachments || v.autoCrashRecovery);
        EXPECT_EQ(v.cPath, v.path);
        // Asserted rather than expected, because the next line dereferences the folder array.
        ASSERT_TRUE(v.advScanFolderArrayNDIR && v.advScanFileArrayNDIR);
        EXPECT_EQ(v.advScanFolderArrayNDIR->childrenArrayCount, 0u);
        ASSERT_TRUE(v.rtfdArray && v.dataUpdate());
        EXPECT_TRUE(v.rtfdArray->empty());
        EXPECT_TRUE(v.btreeOrph && v.btreeOrphAdvScanEntries);
        EXPECT_FALSE(bCancelScanning);
    }
};

TEST_F(VolumeTest, WholeDiskRecord)
{
    Volume v;
    ASSERT_TRUE(v.initWithDictionary(diskRecord()));
    EXPECT_EQ(v.volumeScanType, 3);
    EXPECT_EQ(v.sizeInSect, 1'953'125u);
    EXPECT_EQ(v.totalBlocks, 1'953'125u);
    EXPECT_EQ(v.u32BytesInSector, 512u);
    EXPECT_EQ(v.u32BytesInSectorForScanClasses, 512u);
    EXPECT_EQ(v.model, "Cruzer");
    // One sector per block, which is why totalBlocks equals sizeInSect for a whole disk.
    EXPECT_EQ(v.blockSize, 1);
    EXPECT_EQ(v.HPlusVolStart, 0u);
    EXPECT_EQ(v.maxFileID, 9u);
    EXPECT_TRUE(v.sigArray && v.btreeSigArray && v.mp3DoneArray && v.mpgDoneArray && v.btree);
    // A whole disk gets the general index but none of the indexes tied to a normal or advanced
    // scan.
    EXPECT_FALSE(v.btreeNormalScan || v.btreeAdvScan || v.btreeFirstFileBlock);
    expectCommonConstruction(v);
}

TEST_F(VolumeTest, MountedVolumeRecord)
{
    Volume v;
    ASSERT_TRUE(v.initWithDictionary(volumeRecord()));
    EXPECT_EQ(v.volumeScanType, 2);
    EXPECT_EQ(v.u32BytesInSectorForScanClasses, 4096u);
    // 4,096,000 bytes / 4096 = 1000 sectors, counted in the volume's own sector size and not in
    // units of 512.
    EXPECT_EQ(v.sizeInSect, 1000u);
    EXPECT_EQ(v.volumeName, "Photos");
    EXPECT_EQ(v.parentDrivePath, "/dev/sdb");
    EXPECT_EQ(v.volumeContent, "Apple_HFS");
    EXPECT_TRUE(v.isJournaled);
    EXPECT_TRUE(v.supportsFileSystemRecovery);
    EXPECT_EQ(v.vibAtSector, 2u);
    EXPECT_EQ(v.maxFileID, 9u);
    EXPECT_EQ(v.totalBlocks, 0u);
    EXPECT_TRUE(v.btree && v.btreeNormalScan && v.btreeFirstFileBlock && v.btreeForUsedCatNodeSector);
    // Stays unset for a mounted volume, whereas partition and found-volume records make it the
    // same index as btree.
    EXPECT_FALSE(v.btreeAdvScan);
    expectCommonConstruction(v);

    // The journaled text is compared with its case: "Yes" turns the property on, "yes" leaves it
    // off, and initialisation succeeds either way.
    Volume lowerCase;
    ASSERT_TRUE(lowerCase.initWithDictionary(volumeRecord("yes")));
    EXPECT_FALSE(lowerCase.isJournaled);

    // a record that is not a volume after all gives the identity only
    Volume notAVolume;
    ASSERT_TRUE(notAVolume.initWithDictionary(volumeRecord("Yes", false)));
    EXPECT_EQ(notAVolume.model, "Cruzer");
    // 0 is also the scan type of a partition record, so this value alone does not tell the two
    // apart; the empty path and the zero sector size below do.
    EXPECT_EQ(notAVolume.volumeScanType, 0);
    EXPECT_EQ(notAVolume.u32BytesInSector, 0u);
    EXPECT_TRUE(notAVolume.path.empty());
    expectCommonConstruction(notAVolume);
}

TEST_F(VolumeTest, PartitionAndFoundVolumeRecords)
{
    // Both types share one record layout and differ in a single expected result: type 1 takes the
    // alternate sector 206846 as vibAtSector, type 0 leaves it at 0 although the record carries
    // the same entry.
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        Volume v;
        ASSERT_TRUE(v.initWithDictionary(partitionRecord(type)));
        EXPECT_EQ(v.volumeScanType, type);
        EXPECT_EQ(v.vibAtSector, type == 1 ? 206846u : 0u);
        EXPECT_EQ(v.sizeInSect, 204800u);
        EXPECT_EQ(v.startSector, 2048u);
        EXPECT_EQ(v.HPlusVolStart, 2048u);
        EXPECT_EQ(v.volumeContent, "Apple_HFS");
        EXPECT_EQ(v.volumeName, "Old");
        EXPECT_EQ(v.model, "Cruzer");
        EXPECT_EQ(v.serial, "S1");
        // Differs from the 9 that whole-disk and mounted-volume records start with.
        EXPECT_EQ(v.maxFileID, 0u);
        // btreeAdvScan and btree must be one shared index, not two equal ones, so that what is
        // inserted through one is found through the other.
        EXPECT_TRUE(v.btree && v.btreeAdvScan == v.btree && v.btreeFirstFileBlock && v.btreeForUsedCatNodeSector);
        expectCommonConstruction(v);
    }
    // Content is required for this kind of record: taking that one entry out makes initialisation
    // fail. A null record is refused as well, with false as the result rather than a crash.
    DictRef noContent = partitionRecord(0);
    noContent->removeObjectForKey("Content");
    Volume v;
    EXPECT_FALSE(v.initWithDictionary(noContent));
    EXPECT_FALSE(v.initWithDictionary(nullptr));
}

TEST_F(VolumeTest, SectorSizeTheReadsWouldRefuseIsNotKept)
{
    // Zero, a negative number, 520, which is no power of two, and 1,048,576. Initialisation still
    // succeeds, but the sector size is stored as 0, and the sector count stays 0 too because there
    // is no size to divide the bytes by.
    for (int64_t size : {0, -512, 520, 1 << 20}) {
        SCOPED_TRACE(size);
        DictRef record = diskRecord();
        record->setObject(Value::integer(size), "Preferred Block Size");
        Volume v;
        ASSERT_TRUE(v.initWithDictionary(record));
        EXPECT_EQ(v.u32BytesInSector, 0u);
        EXPECT_EQ(v.sizeInSect, 0u);
    }
}

TEST_F(VolumeTest, ResetByKindOfScan)
{
    // The same dirtied volume goes through the reset twice: once as a fresh scan and once with
    // autoCrashRecovery set, where collected results must survive. The expectations below pick
    // their value by this flag.
    for (bool resumed : {false, true}) {
        SCOPED_TRACE(resumed);
        Volume v;
        ASSERT_TRUE(v.initWithDictionary(volumeRecord()));
        // These copies let the checks after the reset tell an index that was kept from one that
        // was replaced.
        auto btree = v.btree;
        auto normal = v.btreeNormalScan;
        auto orph = v.btreeOrph;
        v.sigArray->addObject("sig");
        v.mp3DoneArray->addObject(Value::unsignedInteger(77));
        // Cleared on purpose, as is rtfdArray below: the reset has to create a missing array in
        // both modes, not just empty an existing one.
        v.mpgDoneArray = nullptr;
        v.catalogExt.push_back(Extent(1, 2));
        v.allocationExt.push_back(Extent(3, 4));
        v.rtfdArray = nullptr;
        v.entryCount = v.folderCount = v.fileCount = 5;
        v.dataSize = 500;
        v.maxFileID = 1234;
        v.blocksStartsAtSector = 40;
        v.orphEntriesTotal = 3;
        v.lookForRtfAttachments = true;
        v.stopTreeThread = true;
        v.openedScanInfo = v.scanInfoSaved = v.previewWarningShown = true;
        v.catNodeSize = 8;
        // A record the tick has not collected: the reset withdraws it.
        v.progressHandOver().offer([](Dict& d) { d.setObject("x", "Progress Status"); });
        // A stand-alone node that is never linked into a tree. The reset has to forget the pointer
        // without following it.
        NewDir marker{};
        v.dirFirstSigFound = &marker;
        v.autoCrashRecovery = resumed;
        bCancelScanning = true;

        v.resetSigArraysAndBtreesAndOthers();

        // A resumed scan keeps its found signatures and finished files, while a fresh one starts
        // with the array present but empty.
        EXPECT_EQ(v.sigArray->count(), resumed ? 1u : 0u);
        EXPECT_EQ(v.mp3DoneArray->count(), resumed ? 1u : 0u);
        ASSERT_TRUE(v.mpgDoneArray);
        // The extent lists are emptied in both modes, unlike the counters and signature arrays.
        EXPECT_TRUE(v.catalogExt.empty() && v.allocationExt.empty());
        EXPECT_EQ(v.fileCount, resumed ? 5u : 0u);
        EXPECT_EQ(v.dataSize, resumed ? 500u : 0u);
        // A fresh scan goes back to 9, the value a mounted volume was initialised with, and not to
        // 0. A resumed scan keeps 1234.
        EXPECT_EQ(v.maxFileID, resumed ? 1234u : 9u);
        EXPECT_EQ(v.blocksStartsAtSector, resumed ? 40u : 0u);
        // The direction may surprise: a fresh scan keeps the index objects it already has, and a
        // resumed scan gets different ones.
        EXPECT_EQ(v.btree == btree, !resumed);
        EXPECT_EQ(v.btreeNormalScan == normal, !resumed);
        EXPECT_EQ(v.btreeOrph == orph, !resumed);
        // After a resumed reset the volume is set up as for an advanced scan, with btreeAdvScan
        // and btree being the same index, although its record was that of a mounted volume.
        EXPECT_EQ(v.btreeAdvScan, resumed ? v.btree : nullptr);
        EXPECT_TRUE(v.btreeForUsedCatNodeSector);
        EXPECT_EQ(v.orphEntriesTotal, 0u);
        EXPECT_EQ(v.lookForRtfAttachments, !resumed);
        ASSERT_TRUE(v.rtfdArray);
        // Together with the next check this shows that the record offered above is gone: the
        // dictionary is empty and the timer method has nothing to run for.
        EXPECT_EQ(v.dataUpdate()->count(), 0u);
        EXPECT_FALSE(v.timerFireMethodCanRun());
        EXPECT_FALSE(v.stopTreeThread || v.openedScanInfo || v.scanInfoSaved || v.previewWarningShown);
        EXPECT_EQ(v.catNodeSize, 0);
        EXPECT_FALSE(bCancelScanning);
        EXPECT_EQ(v.dirFirstSigFound, nullptr);
    }
}

// Gives each archived field a value of its own so that a lost or swapped one shows up. Several
// exceed 32 bits, such as 5,000,000,000 sectors against a limit of 4,294,967,295, and would come
// back changed if stored in a narrower type. cPath, u8SectorPerCluster and
// u32BytesInSectorForScanClasses are not set here, since decoding and copying are expected to
// derive them.
std::shared_ptr<Volume> filledVolume(int type)
{
    auto v = std::make_shared<Volume>();
    v->volumeScanType = type;
    v->path = "/dev/sdc1";
    v->volumeName = "Photos";
    v->volumeContent = "Apple_HFS";
    v->scanMode = "Advanced Scan";
    v->model = "Cruzer";
    v->serial = "S1";
    v->revision = "1.0";
    v->startSector = 2048;
    v->sizeInSect = 5'000'000'000ull;
    v->HPlusVolStart = 2048;
    v->blockSize = 8;
    v->totalBlocks = 600'000'000ull;
    v->supportsFileSystemRecovery = true;
    v->u32BytesInSector = 4096;
    v->parentDrivePath = "/dev/sdc";
    v->blocksStartsAtSector = 6'000'000'000ull;
    v->entryCount = 10;
    v->folderCount = 3;
    v->fileCount = 7;
    v->dataSize = 9'000'000'000ull;
    // 12.5 and 87.25 have exact binary forms, so the tests can compare them for equality after a
    // round trip.
    v->startPos = 12.5f;
    v->endPos = 87.25f;
    v->maxFileID = 4000;
    v->u32RootDirectoryStart = 100;
    v->u32RootDirectorySectors = 32;
    v->btree = nullptr;
    return v;
}

TEST_F(VolumeTest, ArchiveRoundTripOfEachScanType)
{
    for (int type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        auto original = filledVolume(type);
        std::vector<uint8_t> bytes = KeyedArchiver::archivedDataWithRootObject(Value(original));
        UnarchiveResult result = KeyedUnarchiver::unarchiveObjectWithData(bytes);
        ASSERT_TRUE(result.ok()) << result.error;
        auto v = result.root.objectAs<Volume>();
        ASSERT_TRUE(v);

        // The scan type decides which fields survive. Type 2 brings back the parent drive path and
        // the recovery flag but loses model, serial, revision and start sector; types 0, 1 and 3
        // do the reverse.
        const bool mounted = type == 2;
        EXPECT_EQ(v->volumeScanType, type);
        EXPECT_EQ(v->parentDrivePath, mounted ? "/dev/sdc" : "");
        EXPECT_EQ(v->supportsFileSystemRecovery, mounted);
        EXPECT_EQ(v->model, mounted ? "" : "Cruzer");
        EXPECT_EQ(v->serial, mounted ? "" : "S1");
        EXPECT_EQ(v->revision, mounted ? "" : "1.0");
        EXPECT_EQ(v->startSector, mounted ? 0u : 2048u);
        EXPECT_EQ(v->volumeName, "Photos");
        EXPECT_EQ(v->volumeContent, "Apple_HFS");
        EXPECT_EQ(v->scanMode, "Advanced Scan");
        EXPECT_EQ(v->path, "/dev/sdc1");
        // Derived while decoding: cPath follows path, u8SectorPerCluster follows blockSize, and
        // the sector size for the scan classes follows u32BytesInSector.
        EXPECT_EQ(v->cPath, "/dev/sdc1");
        EXPECT_EQ(v->sizeInSect, 5'000'000'000ull);
        EXPECT_EQ(v->HPlusVolStart, 2048u);
        EXPECT_EQ(v->blockSize, 8);
        EXPECT_EQ(v->u8SectorPerCluster, 8);
        EXPECT_EQ(v->totalBlocks, 600'000'000ull);
        EXPECT_EQ(v->u32BytesInSector, 4096u);
        EXPECT_EQ(v->u32BytesInSectorForScanClasses, 4096u);
        EXPECT_EQ(v->blocksStartsAtSector, 6'000'000'000ull);
        EXPECT_EQ(v->entryCount, 10u);
        EXPECT_EQ(v->folderCount, 3u);
        EXPECT_EQ(v->fileCount, 7u);
        EXPECT_EQ(v->dataSize, 9'000'000'000ull);
        EXPECT_EQ(v->startPos, 12.5f);
        EXPECT_EQ(v->endPos, 87.25f);
        EXPECT_EQ(v->maxFileID, 4000u);
        EXPECT_EQ(v->u32RootDirectoryStart, 100u);
        EXPECT_EQ(v->u32RootDirectorySectors, 32u);
        // Indexes, arrays and the tree do not come back with the archive, so a restored volume has
        // none of them until they are set up again.
        EXPECT_FALSE(v->btree || v->sigArray || v->rtfdArray || v->dirRoot || v->advScanFolderArrayNDIR);
    }
}

TEST_F(VolumeTest, RestoredArchiveIsCheckedLikeOutsideInput)
{
    auto original = filledVolume(0);
    original->u32BytesInSector = 1000; // no sector size the reads take
    auto v = KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(Value(original)))
                 .root.objectAs<Volume>();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->u32BytesInSector, 0u);

    // a text field holding a number refuses the whole archive
    struct WrongPath : Volume {
        // The base class encodes first, so the number is the last value written under the key
        // "path". The rest of the archive is that of an ordinary Volume.
        void encodeWithCoder(KeyedArchiver& coder) const override
        {
            Volume::encodeWithCoder(coder);
            coder.encodeObject(Value::integer(5), "path");
        }
    };
    auto wrong = std::make_shared<WrongPath>();
    UnarchiveResult result =
        KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(Value(wrong)));
    EXPECT_FALSE(result.ok());
}

TEST_F(VolumeTest, CopyCarriesTheDescriptionSettingsCountersAndScanType)
{
    auto original = filledVolume(2);
    // A made-up address that must not be dereferenced. It shows that the copy starts without a
    // tree instead of sharing the pointer.
    original->dirRoot = reinterpret_cast<NewDir*>(0x10);
    original->u32BytesInSectorForScanClasses = 512;
    auto copy = original->mutableCopyWithZone();
    EXPECT_EQ(copy->volumeScanType, 2);
    // The 512 set above is not carried over: the copy works the value out afresh from
    // u32BytesInSector, which is 4096.
    EXPECT_EQ(copy->u32BytesInSectorForScanClasses, 4096u);
    EXPECT_EQ(copy->u8SectorPerCluster, 8);
    EXPECT_EQ(copy->cPath, "/dev/sdc1");
    EXPECT_EQ(copy->parentDrivePath, "/dev/sdc");
    EXPECT_EQ(copy->startSector, 2048u);
    EXPECT_EQ(copy->blocksStartsAtSector, 6'000'000'000ull);
    EXPECT_EQ(copy->maxFileID, 4000u);
    EXPECT_EQ(copy->endPos, 87.25f);
    EXPECT_EQ(copy->dirRoot, nullptr);
    // The general copy method must also yield a Volume, not just some base object.
    EXPECT_TRUE(std::dynamic_pointer_cast<Volume>(original->mutableCopy()));
}

TEST_F(VolumeTest, DescriptionCountsHalfKilobyteSectors)
{
    auto v = filledVolume(2);
    v->sizeInSect = 2048;
    v->u32BytesInSector = 4096;
    // 2048 * 512 = 1,048,576. The sector size of 4096 plays no part; with it the result would be
    // 8,388,608.
    EXPECT_EQ(v->description(), "Photos /dev/sdc1 Cruzer S1 1.0 size:1048576");
    Volume blank;
    EXPECT_EQ(blank.description(), "(null) (null) (null) (null) (null) size:0");
}

TEST_F(VolumeTest, StopRequestAlsoStopsTheValidators)
{
    // The setter writes both the volume's own flag and the global one, and passing false lowers
    // the global flag again.
    Volume v;
    v.setStopTreeThread(true);
    EXPECT_TRUE(v.stopTreeThread);
    EXPECT_TRUE(bCancelScanning);
    v.setStopTreeThread(false);
    EXPECT_FALSE(bCancelScanning);
}

TEST_F(VolumeTest, NodesHeldOnlyByTheNormalScanIndexAreFreed)
{
    Volume v;
    ASSERT_TRUE(v.initWithDictionary(volumeRecord()));
    // The hundred nodes belong to no tree, so the index holds the last pointers to them and
    // freeing has to go through it.
    for (uint32_t id = 20; id < 120; ++id) {
        NewDir* file = makeNode(kNewDirFile, u"listed.jpg", id);
        NewDirStore::addDataExtStartBlock(id, 1, file);
        v.btreeNormalScan->insert(ItemType(id, file));
    }
    v.freeBtreeNormalScanNDIRs(); // AddressSanitizer reports any node left behind
    v.freeBtreeNormalScanNDIRs(); // and any freed twice
    // The entry itself stays in the index with its node pointer cleared, which is what makes the
    // second call harmless.
    EXPECT_EQ(v.btreeNormalScan->retrieveKeyField(57)->dir(), nullptr);

    // A volume that was never initialised has to accept the call too.
    Volume empty;
    empty.freeBtreeNormalScanNDIRs();
}

// Flattens the recorded calls into one ordered list: progress updates appear as their status text,
// other calls by name. The order between the two kinds is kept, so a test can check where
// rawScanCompleted falls.
std::vector<std::string> statusesSent(const RecordingController& controller)
{
    std::vector<std::string> out;
    for (const auto& call : controller.calls())
        out.push_back(call.name == "updateProgress:" ? call.argument.dict()->stringForKey("Progress Status")
                                                     : call.name);
    return out;
}

TEST_F(VolumeTest, PostProcessingRunsEveryStepAndReleasesTheScanIndexes)
{
    for (bool filter : {false, true}) {
        SCOPED_TRACE(filter);
        RecordingController controller;
        LogCapture log;
        Volume v;
        ASSERT_TRUE(v.initWithDictionary(volumeRecord()));
        v.filterTreeForMedia = filter;
        v.setStopTreeThread(true); // a stopped scan is post-processed in full
        // The tree holds three files of 10, 20 and 5 bytes, one of them without a name and one,
        // b.jpg, marked deleted, plus an empty folder. Each gives one of the clean-up steps
        // something to do.
        Tree root = makeRoot();
        v.dirRoot = root.get();
        NewDir* docs = addFolder(root.get(), u"docs");
        addFile(docs, u"a.txt", 10);
        addFile(docs, u"b.jpg", 20, 1);
        addFile(root.get(), u"", 5);
        addFolder(root.get(), u"empty");
        // The totals have to be in place before processing, since the steps adjust them as they
        // remove entries.
        countAsScanned(root.get());

        v.processDuplicateEntries();

        std::vector<std::string> expected = {"Rearranging tree...", "rawScanCompleted"};
        if (filter)
            expected.push_back("Removing non-media tree...");
        for (const char* s : {"Removing empty tree...", "Rearranging tree (step 2)...", "Removing deleted tree...",
                 "Fixing names...", "Optimizing Tree...", "Removing helper trees...", "Rearranging tree (done)..."})
            expected.push_back(s);
        EXPECT_EQ(statusesSent(controller), expected);
        auto calls = controller.calls();
        DictRef first = calls.front().argument.dict();
        EXPECT_EQ(first->int64ForKey("Progress Type", -1), 0);
        EXPECT_TRUE(first->boolForKey("Start Animation"));
        // Index 3 is a step in the middle with or without the filter: "Removing empty tree..."
        // when filtering, "Rearranging tree (step 2)..." otherwise.
        DictRef middle = calls[3].argument.dict();
        EXPECT_TRUE(middle->boolForKey("Start Animation")); // the other keys stay between steps
        DictRef last = calls.back().argument.dict();
        EXPECT_TRUE(last->boolForKey("Stop Animation"));
        EXPECT_FALSE(last->contains("Start Animation"));
        EXPECT_EQ(log.lines()[0], "Rearranging tree...");
        // The log text ends in two dots where the status sent to the controller ends in three, so
        // the two strings cannot be shared.
        EXPECT_NE(std::find(log.lines().begin(), log.lines().end(), "Removing helper trees.."), log.lines().end());

        EXPECT_FALSE(v.btree || v.btreeNormalScan || v.btreeFirstFileBlock || v.btreeForUsedCatNodeSector);
        EXPECT_FALSE(v.btreeOrph || v.btreeOrphAdvScanEntries || v.sigArray || v.btreeSigArray);
        EXPECT_TRUE(v.mp3DoneArray);

        // The empty folder disappears in both cases and the nameless file becomes Untitled. With
        // the filter on, that file and a.txt go as well, which leaves b.jpg alone: 1 file of 20
        // bytes instead of 3 files of 10 + 20 + 5 = 35.
        EXPECT_EQ(namesOf(NewDirStore::children(root.get())), (filter ? Names{u"docs"} : Names{u"docs", u"Untitled"}));
        EXPECT_EQ(root->fileCount, filter ? 1u : 3u);
        EXPECT_EQ(root->fileSize, filter ? 20u : 35u);
        EXPECT_EQ(root->deleted, 1);
        EXPECT_EQ(namesOf(NewDirStore::deletedChildren(docs)), Names{u"b.jpg"});
        EXPECT_NE(root->childrenDirectArray, nullptr);
        // root is declared after v and is therefore destroyed first. Without this line v would
        // still point at the freed tree when its own destructor runs.
        v.dirRoot = nullptr;
    }
}

TEST_F(VolumeTest, PostProcessingWithoutRootTouchesNoTree)
{
    // With dirRoot unset the steps that work on a tree are skipped along with their messages, yet
    // the scan is still reported as complete and the helper indexes are still released.
    RecordingController controller;
    Volume v;
    ASSERT_TRUE(v.initWithDictionary(diskRecord()));
    v.processDuplicateEntries();
    EXPECT_EQ(statusesSent(controller), (std::vector<std::string>{"Rearranging tree...", "rawScanCompleted",
                                            "Removing helper trees...", "Rearranging tree (done)..."}));
    EXPECT_FALSE(v.btree);
}

} // namespace
