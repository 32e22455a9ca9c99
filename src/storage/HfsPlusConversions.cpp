/*
 * Turns HFS+ and HFS structures from big-endian disk order into host order, in place, one field at
 * a time. The structure conversions build on fromBig through VYN_SWAP, and the larger ones on
 * smaller ones: a volume header or file record converts its forks, and a fork its extent list.
 * Nothing records that a structure has been converted, so each must be passed exactly once; a
 * second pass would swap its fields back. Names and extent lists are converted only as far as
 * their own contents allow.
 */
#include "HfsPlusConversions.h"

#include "Utf16.h"

#include <bit>

namespace {

// Picks the swap by the field's size at compile time, and refuses sizes other than 1, 2, 4 and 8.
// The bytes 48 2B load as 0x2B48 on a little-endian host and come out as 0x482B. The casts through
// unsigned types let signed fields and char16_t use the same swaps.
template <class T>
T fromBig(T value)
{
    if constexpr (std::endian::native == std::endian::big || sizeof(T) == 1) {
        return value;
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(__builtin_bswap16(static_cast<uint16_t>(value)));
    } else if constexpr (sizeof(T) == 4) {
        return static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(value)));
    } else {
        static_assert(sizeof(T) == 8);
        return static_cast<T>(__builtin_bswap64(static_cast<uint64_t>(value)));
    }
}

// Fields of packed structures cannot bind to references, so each is swapped by value.
#define VYN_SWAP(field) (field) = fromBig(field)

// The name's length, then its units when there are at most 255 of them.
bool convertName(HFSUniStr255_& name)
{
    // The length must be in host order before it is tested: a stored 5 loads as 0x0500, or 1280,
    // on a little-endian host and would be refused.
    VYN_SWAP(name.length);
    // 255 is the size of the array, so a longer length would take the loop past its end.
    if (name.length > 255)
        return false;
    for (uint16_t i = 0; i < name.length; ++i)
        VYN_SWAP(name.unicode[i]);
    return true;
}

// The fields folder and file records share: type, flags, the five dates, text encoding.
template <class Record>
void convertRecordCommon(Record& r)
{
    VYN_SWAP(r.recordType);
    VYN_SWAP(r.flags);
    VYN_SWAP(r.createDate);
    VYN_SWAP(r.contentModDate);
    VYN_SWAP(r.attributeModDate);
    VYN_SWAP(r.accessDate);
    VYN_SWAP(r.backupDate);
    VYN_SWAP(r.textEncoding);
}

} // namespace

// The extents past the first startBlock of 0 stay in disk order, even though the fork's other
// numbers are all converted.
void HfsPlusConversions::convertForkData(HFSPlusForkData_& fork)
{
    VYN_SWAP(fork.logicalSize);
    VYN_SWAP(fork.clumpSize);
    VYN_SWAP(fork.totalBlocks);
    convertHPlusExtRec(fork.extents);
}

void HfsPlusConversions::convertVIB(VolumeInformationBlock& vib)
{
    VYN_SWAP(vib.signature);
    VYN_SWAP(vib.version);
    VYN_SWAP(vib.attributes);
    VYN_SWAP(vib.lastMountedVersion);
    VYN_SWAP(vib.journalInfoBlock);
    VYN_SWAP(vib.createDate);
    VYN_SWAP(vib.modifyDate);
    VYN_SWAP(vib.backupDate);
    VYN_SWAP(vib.checkedDate);
    VYN_SWAP(vib.fileCount);
    VYN_SWAP(vib.folderCount);
    VYN_SWAP(vib.blockSize);
    VYN_SWAP(vib.totalBlocks);
    VYN_SWAP(vib.freeBlocks);
    VYN_SWAP(vib.nextAllocation);
    VYN_SWAP(vib.rsrcClumpSize);
    VYN_SWAP(vib.dataClumpSize);
    VYN_SWAP(vib.nextCatalogID);
    VYN_SWAP(vib.writeCount);
    VYN_SWAP(vib.encodingsBitmap);
    // The five forks follow the same path as those of a file record, so their extent lists end by
    // the same rule.
    convertForkData(vib.allocationFile);
    convertForkData(vib.extentsFile);
    convertForkData(vib.catalogFile);
    convertForkData(vib.attributesFile);
    convertForkData(vib.startupFile);
}

void HfsPlusConversions::convertMDB(MasterDirectoryBlock& mdb)
{
    VYN_SWAP(mdb.drSigWord);
    VYN_SWAP(mdb.drCrDate);
    VYN_SWAP(mdb.drLsMod);
    VYN_SWAP(mdb.drAtrb);
    VYN_SWAP(mdb.drNmFls);
    VYN_SWAP(mdb.drVBMSt);
    VYN_SWAP(mdb.drAllocPtr);
    VYN_SWAP(mdb.drNmAlBlks);
    VYN_SWAP(mdb.drAlBlkSiz);
    VYN_SWAP(mdb.drClpSiz);
    VYN_SWAP(mdb.drAlBlSt);
    VYN_SWAP(mdb.drNxtCNID);
    VYN_SWAP(mdb.drFreeBks);
    VYN_SWAP(mdb.drVolBkUp);
    VYN_SWAP(mdb.drVSeqNum);
    VYN_SWAP(mdb.drWrCnt);
    VYN_SWAP(mdb.drXTClpSiz);
    VYN_SWAP(mdb.drCTClpSiz);
    VYN_SWAP(mdb.drNmRtDirs);
    VYN_SWAP(mdb.drFilCnt);
    VYN_SWAP(mdb.drDirCnt);
    VYN_SWAP(mdb.drEmbedSigWord);
    VYN_SWAP(mdb.drEmbedExtent.xdrStABN);
    VYN_SWAP(mdb.drEmbedExtent.xdrNumABlks);
    VYN_SWAP(mdb.drXTFlSize);
    VYN_SWAP(mdb.drCTFlSize);
    // Plain HFS lists are converted whole, three descriptors each, without the stop at a start of
    // 0 that convertHPlusExtRec makes.
    for (int i = 0; i < 3; ++i) {
        VYN_SWAP(mdb.drXTExtRec[i].xdrStABN);
        VYN_SWAP(mdb.drXTExtRec[i].xdrNumABlks);
        VYN_SWAP(mdb.drCTExtRec[i].xdrStABN);
        VYN_SWAP(mdb.drCTExtRec[i].xdrNumABlks);
    }
}

// kind and height are single bytes and read the same in either order.
void HfsPlusConversions::convertBTNodeDesc(BTNodeDescriptor_& desc)
{
    VYN_SWAP(desc.fLink);
    VYN_SWAP(desc.bLink);
    VYN_SWAP(desc.numRecords);
}

void HfsPlusConversions::convertBTHdrRec(BTHeaderRecord& header)
{
    VYN_SWAP(header.treeDepth);
    VYN_SWAP(header.rootNode);
    VYN_SWAP(header.leafRecords);
    VYN_SWAP(header.firstLeafNode);
    VYN_SWAP(header.nodeSize);
    VYN_SWAP(header.totalNodes);
    VYN_SWAP(header.freeNodes);
}

// On false, keyLength, parentID and the name's length are already in host order; only the units
// are not.
bool HfsPlusConversions::convertHPlusCatalogKey(HFSPlusCatalogKey_& key)
{
    VYN_SWAP(key.keyLength);
    VYN_SWAP(key.parentID);
    return convertName(key.nodeName);
}

// permissions and the Finder data are not converted, so code that comes to read them as numbers
// must swap them first.
void HfsPlusConversions::convertHPlusCatalogFolder(HFSPlusCatalogFolder_& folder)
{
    convertRecordCommon(folder);
    VYN_SWAP(folder.valence);
    VYN_SWAP(folder.folderID);
}

void HfsPlusConversions::convertHPlusCatalogFile(HFSPlusCatalogFile_& file)
{
    convertRecordCommon(file);
    VYN_SWAP(file.fileID);
    convertForkData(file.dataFork);
    convertForkData(file.resourceFork);
}

// The record type is converted even when the name is refused, so a caller can still tell a folder
// thread from a file thread.
bool HfsPlusConversions::convertHPlusCatalogThread(HFSPlusCatalogThread_& thread)
{
    VYN_SWAP(thread.recordType);
    VYN_SWAP(thread.parentID);
    return convertName(thread.nodeName);
}

// forkType is one byte, so a key can be compared by fork without any swap.
void HfsPlusConversions::convertHPlusExtentKey(HFSPlusExtentKey_& key)
{
    VYN_SWAP(key.keyLength);
    VYN_SWAP(key.fileID);
    VYN_SWAP(key.startBlock);
}

void HfsPlusConversions::convertHPlusExtRec(HFSPlusExtentRecord_& record)
{
    for (HFSPlusExtentDescriptor_& d : record) {
        // The test works before the swap because 0 is the same in both orders. The break also
        // keeps a second pass from reaching the descriptors behind it.
        if (d.startBlock == 0)
            break;
        VYN_SWAP(d.startBlock);
        VYN_SWAP(d.blockCount);
    }
}

void HfsPlusConversions::convertDMediaBigUniCharArrayToHost(char16_t* units, int32_t count)
{
    // A negative count must not reach the cast, where it would become a huge size_t.
    if (units && count > 0)
        Utf16::bigEndianToHost(units, static_cast<size_t>(count));
}

void HfsPlusConversions::convertDMediaLittleUniCharArrayToHost(char16_t* units, int32_t count)
{
    if (units && count > 0)
        Utf16::littleEndianToHost(units, static_cast<size_t>(count));
}
