#pragma once

#include "Archivable.h"
#include "Array.h"
#include "DeviceReads.h"
#include "Dict.h"
#include "Extent.h"
#include "ExtentsOverflowLookup.h"
#include "HfsPlusConversions.h"
#include "MasterDirectoryBlock.h"
#include "PartitionMapConversions.h"
#include "ProgressHandOver.h"
#include "VolumeInformationBlock.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class BTreeTableClassUInt32;
class KeyedUnarchiver;

// A disk or volume read as a raw device: its path, sector size, size and identity, and the
// bookkeeping the partition-map and lost-volume code keeps on the one HFS+ volume it is
// looking at. Used by one thread at a time, apart from a scan's progress hand-over
// (ProgressHandOver: dataUpdate with timerFireMethodCanRun) and the lost-volume search's stop
// request (abortVolumeScan).
class ControllerServices;

class DMedia : public Archivable {
public:
    // Every number 0 and every text empty: such an object never reads.
    DMedia() = default;
    // A device path (opened as given), its sector size and its size in sectors.
    DMedia(std::string path, uint32_t bytesInSector, uint64_t sizeInSectors);
    ~DMedia() override = default;
    DMedia(const DMedia&) = delete;
    DMedia& operator=(const DMedia&) = delete;

    // Fills a fresh object from a drive or volume record ("Path", "Size", "Preferred Block
    // Size", "device model", "device serial", "device revision"; a missing text becomes
    // "(null)"). A "Preferred Block Size" that is not a power of two from 512 to 65536 is
    // held as 0 with sizeInSect 0, so the object never reads. False for a null record.
    bool initWithDictionary(const DictRef& record);

    // The three reads of count whole sectors into the start of buffer (see DeviceReads for
    // the failure rules). They open cPath; alerts and the device-gone test use path. Any
    // thread; each read opens and closes the device, unless the thread holds a
    // DeviceReadSession of cPath.
    bool readSector(uint64_t sector, int count, std::span<uint8_t> buffer) const;
    bool readPreviewSector(uint64_t sector, int count, std::span<uint8_t> buffer) const;
    bool readSaveSector(uint64_t sector, int count, std::span<uint8_t> buffer) const;
    // The T at byte offset of one sector read with readSector into a zero-filled buffer, in
    // disk order: zeros when the read fails or T does not fit the sector there.
    template <class T>
    T readStruct(uint64_t sector, size_t offset = 0) const
    {
        T value{};
        if (!DeviceReads::isValidSectorSize(u32BytesInSector) || offset + sizeof(T) > u32BytesInSector)
            return value;
        std::vector<uint8_t> buffer(u32BytesInSector, 0);
        readSector(sector, 1, buffer);
        std::memcpy(&value, buffer.data() + offset, sizeof(T));
        return value;
    }

    // The HFS+ volume being examined (HPlusVolStart, blockSize, catalogExt, catNodeSize,
    // extNodeSize, extRootNode and vib's extentsFile, filled by the caller). Node n's first
    // sector, or 0 when it lies beyond the file's extents or a size is 0; the extents node
    // also 0 from 2^31 on. Computed in 64 bits.
    uint64_t catalogNodeToSector(uint32_t node) const;
    uint64_t extentsNodeToSector(uint32_t node) const;
    // The fork's extents from file block startBlock on, found in the extents-overflow tree
    // (extRootNode, extNodeSize, the extents file's header extents), in file order, with why
    // the search ended (see ExtentsOverflowLookup): Corrupt when extRootNode is 0. A node
    // outside the extents file is not read; the stop request (stopRequested) is polled
    // before every node read.
    ExtentsOverflowLookup::Result extentsForID(uint32_t fileID, uint8_t fork, uint32_t startBlock,
        uint32_t totalBlocks) const;
    // The stop request of the step now reading this object: the lost-volume search's
    // abortVolumeScan here, a scan's stopTreeThread for a Volume.
    virtual bool stopRequested() const { return abortVolumeScan.load(std::memory_order_relaxed); }

    // The in-place conversions from disk order, under the names the HFS+ code calls them by.
    static void convertVIB(VolumeInformationBlock& v) { HfsPlusConversions::convertVIB(v); }
    static void convertMDB(MasterDirectoryBlock& m) { HfsPlusConversions::convertMDB(m); }
    static void convertBTNodeDesc(BTNodeDescriptor_& d) { HfsPlusConversions::convertBTNodeDesc(d); }
    static void convertBTHdrRec(BTHeaderRecord& h) { HfsPlusConversions::convertBTHdrRec(h); }
    static bool convertHPlusCatalogKey(HFSPlusCatalogKey_& k) { return HfsPlusConversions::convertHPlusCatalogKey(k); }
    static void convertHPlusCatalogFolder(HFSPlusCatalogFolder_& f) { HfsPlusConversions::convertHPlusCatalogFolder(f); }
    static void convertHPlusCatalogFile(HFSPlusCatalogFile_& f) { HfsPlusConversions::convertHPlusCatalogFile(f); }
    static void convertHPlusExtentKey(HFSPlusExtentKey_& k) { HfsPlusConversions::convertHPlusExtentKey(k); }
    static void convertHPlusExtRec(HFSPlusExtentRecord_& r) { HfsPlusConversions::convertHPlusExtRec(r); }
    static void convertDMediaBigUniCharArrayToHost(char16_t* units, int32_t count)
    {
        HfsPlusConversions::convertDMediaBigUniCharArrayToHost(units, count);
    }
    static void convertDMediaLittleUniCharArrayToHost(char16_t* units, int32_t count)
    {
        HfsPlusConversions::convertDMediaLittleUniCharArrayToHost(units, count);
    }
    static void convertMBR(MasterBootRecord& m) { PartitionMapConversions::convertMBR(m); }
    static void convertGPTHeader(GUIDPartitionTableHeader& h) { PartitionMapConversions::convertGPTHeader(h); }
    static void convertGPTEntry(GUIDPartitionTableEntry& e) { PartitionMapConversions::convertGPTEntry(e); }
    static void convertPM(PartitionMap& e) { PartitionMapConversions::convertPM(e); }

    // The lost-volume search (LostVolumeSearch, FoundVolumeVerifier). verifyVIB tests a
    // converted volume header against the sector size. verifyVolumeAndGetData verifies the
    // volume of that header which starts at device sector volumeStart: it fills validityPair
    // (passed in empty) and, when the volume passes, appends its found-volume record to
    // volumeScanArray. initializeForVolumeThoroughScan is the search's thread body, with
    // volumeSearchArguments [record list, row list]; abortVolumeScan stops it after the
    // sector being looked at, keeping what was found.
    bool verifyVIB(const VolumeInformationBlock& header) const;
    void verifyVolumeAndGetData(const VolumeInformationBlock& header, uint64_t volumeStart,
        const ArrayRef& validityPair, uint64_t whetherAlternateSector);
    void initializeForVolumeThoroughScan(const ArrayRef& volumeSearchArguments);
    // The one-second tick, on the main thread: progress the search has made ready goes to
    // updateVolumeScanProgress, and the ready flag is cleared.
    virtual void myTimerFireMethod();
    // The progress hand-over of the scan running on this object; its workers offer their
    // records there, and nothing else writes the record.
    ProgressHandOver& progressHandOver() { return progressHandOver_; }
    // The record the worker offered last (see ProgressHandOver::record), and whether the
    // tick has yet to pass it on.
    DictRef dataUpdate() const { return progressHandOver_.record(); }
    bool timerFireMethodCanRun() const { return progressHandOver_.isReady(); }

protected:
    // Hands a ready dataUpdate to the controller's handler, then clears the ready flag.
    void handOverProgress(void (ControllerServices::*handler)(const DictRef&));

public:
    // Days, hours, minutes and seconds of the whole seconds of an interval, "d:hh:mm:ss".
    // A negative or not-a-number interval gives "0:00:00:00".
    static std::string getTimeFormStringForInterval(double seconds);

    // The disk's partition map (PartitionMapReader): fills volumePMArray with the records
    // of its HFS+ partitions and appends a copy of each to list. Main thread.
    void initialize(const ArrayRef& list);
    // The FAT type ("FAT12", "FAT16", "FAT32" or "-") of the partition a record names.
    std::string fatFileSystemDetermination(const DictRef& record);

    // Archive of class "DMedia": path, model, serial, revision and sizeInSect, each when set.
    // A decoded object has no sector size and no cPath, so it never reads.
    std::string className() const override { return "DMedia"; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    static std::shared_ptr<DMedia> initWithCoder(KeyedUnarchiver& coder);
    // Makes archives of DMedia readable (see ArchivableClasses). Any thread.
    static void registerArchiveClass();
    // A new object with path, model, serial, revision, sizeInSect, u32BytesInSector,
    // HPlusVolStart and blockSize; cPath stays empty.
    virtual std::shared_ptr<DMedia> mutableCopy() const;

    void setPath(std::string value) { path = std::move(value); } // leaves cPath as it is
    void setModel(std::string value) { model = std::move(value); }
    void setSerial(std::string value) { serial = std::move(value); }
    void setRevision(std::string value) { revision = std::move(value); }
    void setSizeInSect(uint64_t value) { sizeInSect = value; }
    void setBlockSize(int32_t value) { blockSize = value; }
    void setU32BytesInSector(uint32_t value) { u32BytesInSector = value; }
    void setHPlusVolStart(uint64_t value) { HPlusVolStart = value; }
    // The controller's stop request to a running lost-volume search (main thread).
    void setAbortVolumeScan(bool value) { abortVolumeScan.store(value); }
    // The progress-ready flag: raised, the record as it stands is ready; cleared (the tick,
    // after passing it on), the worker may offer the next. The second form takes a boxed bool.
    void setTimerFireMethodCanRun(bool value)
    {
        if (value)
            progressHandOver_.markReady();
        else
            progressHandOver_.collected();
    }
    void setTimerFireMethodCanRunAlt(const Value& value) { setTimerFireMethodCanRun(value.number().boolValue()); }

    std::string path;         // raw device path, shown in alerts and looked for in the drive list
    uint64_t sizeInBytes = 0;
    uint64_t sizeInSect = 0;  // sizeInBytes / u32BytesInSector
    std::string model;
    std::string serial;
    std::string revision;
    ArrayRef volumePMArray;   // partition records of the disk's HFS+ entries
    ArrayRef volumeScanArray; // found-volume records of the lost-volume search
    // Catalog nodes walked by the found-volume verification, and the creation dates of the
    // headers the lost-volume search has handled; null until they run.
    std::shared_ptr<BTreeTableClassUInt32> btreeForUsedCatNodeSector;
    std::shared_ptr<BTreeTableClassUInt32> btreeForVIBCreateDate;
    // The last master directory block and volume header read, in host order.
    MasterDirectoryBlock mdb{};
    VolumeInformationBlock vib{};
    uint32_t u32BytesInSector = 0;
    // From here to firstLeafNode, and blockSize: the HFS+ volume being examined.
    uint64_t HPlusVolStart = 0;      // its first device sector
    std::vector<Extent> catalogExt;  // in allocation blocks, in file order
    std::vector<Extent> extentsExt;
    int32_t extNodeSize = 0;  // sectors
    int32_t catNodeSize = 0;  // sectors
    uint32_t extRootNode = 0; // 0 while no header has been read
    uint32_t catRootNode = 0;
    uint32_t firstLeafNode = 0;
    int32_t blockSize = 0;    // sectors per allocation block
    std::atomic<bool> abortVolumeScan{false};
    std::string cPath;        // the path the reads open
    std::vector<uint64_t> volFoundAtSectorArray; // volume starts the search has listed

private:
    // dataUpdate and its ready flag.
    ProgressHandOver progressHandOver_;

    DeviceReads::Request request(uint64_t sector, int count, std::span<uint8_t> buffer) const;
};
