/*
 * Brings freshly read partition-map structures from disk byte order into the order the code
 * compares and computes with, field by field and in place. Each conversion either swaps a field's
 * bytes or leaves them, depending on the host, so a second call on the same structure would undo
 * the first. Byte-sized fields and the fields left out keep their disk form.
 */
#include "PartitionMapConversions.h"

#include "Utf16.h"

#include <bit>

namespace {

template <class T>
T byteSwapped(T v)
{
    if constexpr (sizeof(T) == 2)
        return static_cast<T>(__builtin_bswap16(v));
    else if constexpr (sizeof(T) == 4)
        return static_cast<T>(__builtin_bswap32(v));
    else
        return static_cast<T>(__builtin_bswap64(v));
}

template <class T>
T fromBig(T v)
{
    return std::endian::native == std::endian::big ? v : byteSwapped(v);
}

template <class T>
T fromLittle(T v)
{
    return std::endian::native == std::endian::little ? v : byteSwapped(v);
}

} // namespace

void PartitionMapConversions::convertMBR(MasterBootRecord& mbr)
{
    for (Fdisk_Partition_Table& e : mbr.partitions) {
        e.relativeSector = fromLittle(e.relativeSector);
        e.numberOfSectors = fromLittle(e.numberOfSectors);
    }
}

void PartitionMapConversions::convertGPTHeader(GUIDPartitionTableHeader& h)
{
    // A little-endian host loads the bytes 45 46 49 20 50 41 52 54 as 0x5452415020494645; the swap
    // gives 0x4546492050415254, which equals kGPTSignature.
    h.signature = fromBig(h.signature);
    h.revision = fromLittle(h.revision);
    h.headerSize = fromLittle(h.headerSize);
    h.headerCRC32 = fromLittle(h.headerCRC32);
    h.myLBA = fromLittle(h.myLBA);
    h.alternateLBA = fromLittle(h.alternateLBA);
    h.firstUsableLBA = fromLittle(h.firstUsableLBA);
    h.lastUsableLBA = fromLittle(h.lastUsableLBA);
    h.entryArrayLBA = fromLittle(h.entryArrayLBA);
    h.numberOfEntries = fromLittle(h.numberOfEntries);
    h.sizeOfEntry = fromLittle(h.sizeOfEntry);
    h.entryArrayCRC32 = fromLittle(h.entryArrayCRC32);
}

void PartitionMapConversions::convertGPTEntry(GUIDPartitionTableEntry& e)
{
    e.typeGUID[0] = fromBig(e.typeGUID[0]);
    e.typeGUID[1] = fromBig(e.typeGUID[1]);
    e.firstLBA = fromLittle(e.firstLBA);
    e.lastLBA = fromLittle(e.lastLBA);
    e.attributes = fromLittle(e.attributes);
    // The length is passed in 16-bit units, not in bytes.
    Utf16::littleEndianToHost(e.name, std::size(e.name));
}

void PartitionMapConversions::convertPM(PartitionMap& e)
{
    e.signature = fromBig(e.signature);
    e.mapEntryCount = fromBig(e.mapEntryCount);
    e.partitionStart = fromBig(e.partitionStart);
    e.partitionSectorCount = fromBig(e.partitionSectorCount);
}
