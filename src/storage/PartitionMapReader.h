#pragma once

#include "Array.h"
#include "Dict.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class DMedia;

// Reads a whole disk's partition map (MBR with extended boot records, GPT, or Apple
// partition map) into the disk's volumePMArray: one partition record (PartitionRecord) per
// HFS+ or HFSX entry, named after the root folder of the volume it holds where that can be
// read. Works on the DMedia's reads and, while naming, its HFS+ fields, which then describe
// the last volume examined. The map's own numbers are outside input: the walks end at the
// disk's end (sizeInSect), an extended-boot-record chain ends where it comes back to a
// record already read, and the GPT's entry size and count are bounded before they drive a
// read. A failed read gives zeros, and so no entries. Same thread as the DMedia's user.
class PartitionMapReader {
public:
    // GPT entries walked at most, whatever the header claims.
    static constexpr uint32_t kMaxGPTEntries = 16384;

    explicit PartitionMapReader(DMedia& media) : media_(media) {}
    PartitionMapReader(const PartitionMapReader&) = delete;
    PartitionMapReader& operator=(const PartitionMapReader&) = delete;

    // Tells the map kind from sectors 0 and 1, fills volumePMArray afresh, names its records
    // and appends a copy of each record to list, in order. Nothing for a disk without a map
    // or with an unusable sector size.
    void initialize(const ArrayRef& list);

    // volumePMArray from the MBR and its extended boot records: a record, named "Untitled
    // %@" with its number, for each entry of type 0xAF in list order.
    void readAndInterpretMBR();
    // The MBR entry records of the walk ("System ID", "Relative Sector" counted from the
    // start of the disk, "Number Of Sectors"): the primary entries, then those of every
    // extended boot record reached, links included, in the order they were read.
    ArrayRef mbrEntryList();
    // Appends an MBR entry record for each non-empty entry of the boot record at sector:
    // links (0x05, 0x0F, 0x85) count from firstExtOffset, other entries from sector itself.
    // Nothing when the record's signature is not 0x55 0xAA.
    void fillPTList(const ArrayRef& list, uint64_t sector, uint64_t firstExtOffset);
    // volumePMArray from the GPT's HFS+ entries, named by the entries' names. Empty entries
    // are passed over up to the table's end. An entry size that is not 128 × 2^n bytes up to
    // the sector size gives no entries; the count is cut to what lies on the disk and to
    // kMaxGPTEntries; an entry that ends before it starts is passed over.
    void readAndInterpretGPT();
    // volumePMArray from the Apple partition map's "Apple_HFS" and "Apple_HFSX" entries, named
    // by the entries' names. The map's entry count is cut to the disk.
    void readAndInterpretPM();

    // Names the HFS+ records of a GPT or an MBR after their volumes' root folders.
    void getVolumeNamesGPT();
    // Names the records of an Apple partition map: HFS+ volumes by their root folders, HFS
    // volumes by their own names or by those of the HFS+ volumes they wrap.
    void getVolumeNamesPM();

    // "FAT12", "FAT16" or "FAT32" of the boot sector at the record's "Volume Start"; "-"
    // when it shows no usable geometry or cannot be read.
    std::string fatFileSystemDetermination(const DictRef& record);

private:
    bool sectorSizeUsable() const;
    // One zero-filled sector buffer, read from sector; false on a failed read.
    bool readOne(uint64_t sector, std::vector<uint8_t>& buffer) const;
    void addRecord(uint64_t start, uint64_t size, const std::string& name);
    // Names the record after the HFS+ volume at HPlusVolStart, when that can be read.
    static void nameByHfsPlusVolume(DMedia& media, const DictRef& record);

    DMedia& media_;
};
