/*
 * Finds a disk's HFS+ partitions in two passes: one walks the map and adds a record per matching
 * entry, the other visits each record's volume and replaces its name where the volume yields one.
 * initialize picks both, and the naming pass needs the records already in volumePMArray. The
 * readAndInterpret methods append without clearing, so initialize empties the array first. The
 * naming methods hand over the volume's place in media_.HPlusVolStart, which must be set before
 * nameByHfsPlusVolume is called.
 */
#include "PartitionMapReader.h"

#include "DMedia.h"
#include "DeviceReads.h"
#include "FatBootSector.h"
#include "Format.h"
#include "HfsPlusVolumeName.h"
#include "HfsWrapperGeometry.h"
#include "PartitionMapConversions.h"
#include "PartitionRecord.h"
#include "Utf16.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace {

constexpr uint8_t kTypeHFS = 0xAF;

bool isExtended(int64_t type)
{
    return type == 0x05 || type == 0x0F || type == 0x85;
}

// Text stored as bytes up to a zero byte or the field's end; bytes that are not UTF-8
// become U+FFFD, so a damaged name still reads as a name.
std::string lenientText(const char* bytes, size_t field)
{
    // strnlen stops at the field's end, since a name that fills the field has no zero byte.
    std::string_view raw(bytes, strnlen(bytes, field));
    return Utf16::toUtf8(Utf16::fromUtf8(raw));
}

// Copies the bytes out because an offset in a byte buffer need not be aligned for T. The caller
// must keep offset plus sizeof(T) within the buffer.
template <class T>
T structAt(const std::vector<uint8_t>& buffer, size_t offset)
{
    T value;
    std::memcpy(&value, buffer.data() + offset, sizeof value);
    return value;
}

} // namespace

bool PartitionMapReader::sectorSizeUsable() const
{
    return DeviceReads::isValidSectorSize(media_.u32BytesInSector);
}

bool PartitionMapReader::readOne(uint64_t sector, std::vector<uint8_t>& buffer) const
{
    buffer.assign(media_.u32BytesInSector, 0);
    return media_.readSector(sector, 1, buffer);
}

void PartitionMapReader::addRecord(uint64_t start, uint64_t size, const std::string& name)
{
    if (!media_.volumePMArray)
        media_.volumePMArray = Array::make();
    media_.volumePMArray->addObject(PartitionRecord::make(media_, start, size, name));
}

void PartitionMapReader::initialize(const ArrayRef& list)
{
    if (media_.volumePMArray)
        media_.volumePMArray->removeAllObjects();
    else
        media_.volumePMArray = Array::make();
    // Leaves only after the array was emptied, so no record of an earlier run remains.
    if (!sectorSizeUsable())
        return;
    std::vector<uint8_t> first;
    readOne(0, first);
    auto map = media_.readStruct<PartitionMap>(1);
    PartitionMapConversions::convertPM(map);

    // Sector 0 decides first, so an Apple map counts only without a boot signature. Byte 450 is
    // the type of the first MBR entry: the table starts at 446 and the type lies 4 bytes into an
    // entry.
    bool bootSignature = first[510] == 0x55 && first[511] == 0xAA;
    if (bootSignature && first[450] == 0xEE) {
        readAndInterpretGPT();
        getVolumeNamesGPT();
    } else if (bootSignature) {
        readAndInterpretMBR();
        getVolumeNamesGPT();
    } else if (map.signature == PartitionMapConversions::kPMSignature) {
        readAndInterpretPM();
        getVolumeNamesPM();
    } else {
        return;
    }
    if (!list)
        return;
    for (const Value& v : media_.volumePMArray->items())
        if (DictRef record = v.dict())
            list->addObject(std::make_shared<Dict>(*record));
}

void PartitionMapReader::fillPTList(const ArrayRef& list, uint64_t sector, uint64_t firstExtOffset)
{
    if (!list || !sectorSizeUsable())
        return;
    auto record = media_.readStruct<MasterBootRecord>(sector);
    if (record.signature[0] != 0x55 || record.signature[1] != 0xAA)
        return;
    PartitionMapConversions::convertMBR(record);
    for (const Fdisk_Partition_Table& e : record.partitions) {
        if (e.systemID == 0)
            continue;
        // In 64 bits: a base near the end of a 2 TiB disk plus a 32-bit offset passes 2^32.
        uint64_t base = isExtended(e.systemID) ? firstExtOffset : sector;
        // With the extended partition at 1000, a logical entry of relative sector 63 in the boot
        // record at 6000 gives 6063, while a link of 9000 there gives 10000.
        list->addObject(Dict::make({{"System ID", Value::integer(e.systemID)},
            {"Relative Sector", Value::unsignedInteger(base + e.relativeSector)},
            {"Number Of Sectors", Value::unsignedInteger(e.numberOfSectors)}}));
    }
}

ArrayRef PartitionMapReader::mbrEntryList()
{
    ArrayRef list = Array::make();
    fillPTList(list, 0, 0);
    // The links of later boot records count from the extended partition's start, so it is taken
    // from the primary entries before the walk.
    uint64_t extendedStart = 0;
    for (const Value& v : list->items())
        if (isExtended(v.dict()->int64ForKey("System ID")))
            extendedStart = v.dict()->uint64ForKey("Relative Sector");

    // Entries appended while walking are walked too: each boot record adds its logical
    // partition and the link to the next one. A link to a record already read, or past the
    // disk, ends its chain.
    std::set<uint64_t> visited{0};
    // count() is read anew each turn because fillPTList appends to the list being walked.
    for (size_t i = 0; i < list->count(); ++i) {
        DictRef entry = list->objectAtIndex(i).dict();
        if (!isExtended(entry->int64ForKey("System ID")))
            continue;
        uint64_t sector = entry->uint64ForKey("Relative Sector");
        if (sector >= media_.sizeInSect || !visited.insert(sector).second)
            continue;
        fillPTList(list, sector, extendedStart);
    }
    return list;
}

void PartitionMapReader::readAndInterpretMBR()
{
    int number = 0;
    ArrayRef entries = mbrEntryList();
    for (const Value& v : entries->items()) {
        const DictRef& entry = v.dict();
        if (entry->int64ForKey("System ID") != kTypeHFS)
            continue;
        // Only matching entries raise the number, so a disk whose first 0xAF entry comes third
        // still starts at 1.
        addRecord(entry->uint64ForKey("Relative Sector"), entry->uint64ForKey("Number Of Sectors"),
            format("Untitled %@", ++number));
    }
}

void PartitionMapReader::readAndInterpretGPT()
{
    if (!sectorSizeUsable())
        return;
    auto header = media_.readStruct<GUIDPartitionTableHeader>(1);
    PartitionMapConversions::convertGPTHeader(header);
    if (header.signature != PartitionMapConversions::kGPTSignature || header.numberOfEntries == 0)
        return;

    const uint32_t bytesInSector = media_.u32BytesInSector;
    const uint32_t entrySize = header.sizeOfEntry;
    // These bounds keep each entry within one sector and perSector at least 1. With 512-byte
    // sectors, 128, 256 and 512 pass; 384 is 3 × 128 and fails the single-bit test.
    if (entrySize < sizeof(GUIDPartitionTableEntry) || entrySize > bytesInSector || entrySize % 128 != 0
        || !std::has_single_bit(entrySize / 128))
        return;
    if (header.entryArrayLBA >= media_.sizeInSect)
        return;
    const uint64_t perSector = bytesInSector / entrySize;
    // Cutting the sectors to kMaxGPTEntries keeps the product below from overflowing and loses
    // nothing, as each sector holds at least one entry.
    const uint64_t sectorsOnDisk = std::min<uint64_t>(media_.sizeInSect - header.entryArrayLBA, kMaxGPTEntries);
    const uint64_t count = std::min<uint64_t>({header.numberOfEntries, kMaxGPTEntries, sectorsOnDisk * perSector});

    std::vector<uint8_t> buffer;
    uint64_t loaded = 0;
    // loaded alone could not tell the first turn, since an entry array at sector 0 would match its
    // starting value and leave the buffer empty.
    bool anyLoaded = false;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t sector = header.entryArrayLBA + i / perSector;
        if (!anyLoaded || sector != loaded) {
            readOne(sector, buffer);
            loaded = sector;
            anyLoaded = true;
        }
        // With 128-byte entries in 512-byte sectors and the array at sector 2, entry 5 is in
        // sector 3 at offset 128.
        auto entry = structAt<GUIDPartitionTableEntry>(buffer, (i % perSector) * entrySize);
        PartitionMapConversions::convertGPTEntry(entry);
        // An empty entry is a gap, not the end: partitions may follow it.
        if (entry.typeGUID[0] != PartitionMapConversions::kHFSPlusTypeGUID[0]
            || entry.typeGUID[1] != PartitionMapConversions::kHFSPlusTypeGUID[1])
            continue;
        // Both ends belong to the partition: 40 to 49 is 10 sectors. A last sector below the first
        // would wrap the unsigned difference.
        if (entry.lastLBA < entry.firstLBA)
            continue;
        size_t units = std::find(std::begin(entry.name), std::end(entry.name), u'\0') - std::begin(entry.name);
        addRecord(entry.firstLBA, entry.lastLBA - entry.firstLBA + 1, Utf16::toUtf8(entry.name, units));
    }
}

void PartitionMapReader::readAndInterpretPM()
{
    if (!sectorSizeUsable())
        return;
    auto first = media_.readStruct<PartitionMap>(1);
    PartitionMapConversions::convertPM(first);
    if (first.signature != PartitionMapConversions::kPMSignature || first.mapEntryCount < 2)
        return;
    // The map lies in sectors 1 to its entry count; a count past the disk is cut there.
    const uint64_t last = std::min<uint64_t>(first.mapEntryCount, media_.sizeInSect ? media_.sizeInSect - 1 : 0);
    // Sector 1 is the entry already read for the count and gives no record, so the walk starts at
    // 2.
    for (uint64_t sector = 2; sector <= last; ++sector) {
        auto entry = media_.readStruct<PartitionMap>(sector);
        PartitionMapConversions::convertPM(entry);
        std::string_view type(entry.partitionType, strnlen(entry.partitionType, sizeof entry.partitionType));
        if (type != "Apple_HFS" && type != "Apple_HFSX")
            continue;
        addRecord(entry.partitionStart, entry.partitionSectorCount,
            lenientText(entry.partitionName, sizeof entry.partitionName));
    }
}

void PartitionMapReader::nameByHfsPlusVolume(DMedia& media, const DictRef& record)
{
    std::optional<std::string> name = HfsPlusVolumeName::atVolumeStart(media);
    // Without a readable, non-empty name the record keeps the one the map walk gave it.
    if (name && !name->empty())
        record->setObject(*name, "Volume Name");
}

void PartitionMapReader::getVolumeNamesGPT()
{
    if (!media_.volumePMArray || !sectorSizeUsable())
        return;
    for (const Value& v : media_.volumePMArray->items()) {
        DictRef record = v.dict();
        if (!record || record->stringForKey("Content") != "Apple_HFS")
            continue;
        media_.HPlusVolStart = record->uint64ForKey("Volume Start");
        nameByHfsPlusVolume(media_, record);
    }
}

void PartitionMapReader::getVolumeNamesPM()
{
    if (!media_.volumePMArray || !sectorSizeUsable())
        return;
    const uint32_t bytesInSector = media_.u32BytesInSector;
    for (const Value& v : media_.volumePMArray->items()) {
        DictRef record = v.dict();
        if (!record)
            continue;
        const uint64_t start = record->uint64ForKey("Volume Start");
        // The block lies 1024 bytes into the volume: sector start + 2 at offset 0 with 512-byte
        // sectors, sector start at offset 1024 with 4096-byte ones.
        media_.mdb = media_.readStruct<MasterDirectoryBlock>(start + 1024 / bytesInSector, 1024 % bytesInSector);
        DMedia::convertMDB(media_.mdb);
        const MasterDirectoryBlock& mdb = media_.mdb;
        media_.HPlusVolStart = start;
        if (mdb.drSigWord == kHFSPlusSigWord || mdb.drSigWord == kHFSXSigWord) {
            nameByHfsPlusVolume(media_, record);
        } else if (mdb.drSigWord == kHFSSigWord) {
            // The stored length comes from the disk, so it is cut to the field before the text is
            // taken.
            std::string name = lenientText(reinterpret_cast<const char*>(mdb.drVN),
                std::min<size_t>(mdb.nameLength, sizeof mdb.drVN));
            // The HFS name goes in first and stays when the wrapped HFS+ volume's name cannot be
            // read.
            if (!name.empty())
                record->setObject(name, "Volume Name");
            if (HfsWrapperGeometry::wrapsHfsPlus(mdb)) {
                media_.HPlusVolStart = HfsWrapperGeometry::embeddedStartSector(mdb, start, bytesInSector);
                nameByHfsPlusVolume(media_, record);
            }
        }
    }
}

std::string PartitionMapReader::fatFileSystemDetermination(const DictRef& record)
{
    if (!record || !sectorSizeUsable())
        return "-";
    // Four sectors where they fit the 64 KiB buffer; the fields lie in the first 40 bytes.
    std::vector<uint8_t> buffer(65536, 0);
    // 512-byte sectors give 4, 32768-byte sectors give 2.
    int count = static_cast<int>(std::min<uint32_t>(4, 65536 / media_.u32BytesInSector));
    media_.readSector(record->uint64ForKey("Volume Start"), count, buffer);
    return FatBootSector::read(buffer).fatType();
}
