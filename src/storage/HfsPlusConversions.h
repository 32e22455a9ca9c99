#pragma once

#include "BTHeaderRecord.h"
#include "BTNodeDescriptor_.h"
#include "HFSPlusCatalogFile_.h"
#include "HFSPlusCatalogFolder_.h"
#include "HFSPlusCatalogKey_.h"
#include "HFSPlusCatalogThread_.h"
#include "HFSPlusExtentKey_.h"
#include "HFSPlusForkData_.h"
#include "MasterDirectoryBlock.h"
#include "VolumeInformationBlock.h"

#include <cstdint>

// In-place conversions of the HFS+ and HFS structures from big-endian disk order to host
// order, one per structure (layouts in docs/formats/hfsplus.md). Each converts only the
// fields listed with it; the others keep their disk order and nothing reads them as
// numbers. A conversion is not its own inverse: extent lists stop at the first descriptor
// whose startBlock is 0.
class HfsPlusConversions {
public:
    // signature to encodingsBitmap; in each fork logicalSize, clumpSize, totalBlocks and
    // the extent list.
    static void convertVIB(VolumeInformationBlock& vib);
    // Every field except drFndrInfo and the name bytes.
    static void convertMDB(MasterDirectoryBlock& mdb);
    // fLink, bLink, numRecords.
    static void convertBTNodeDesc(BTNodeDescriptor_& desc);
    // treeDepth, rootNode, leafRecords, firstLeafNode, nodeSize, totalNodes, freeNodes
    // (lastLeafNode, maxKeyLength, clumpSize and attributes stay in disk order).
    static void convertBTHdrRec(BTHeaderRecord& header);
    // keyLength, parentID and the name's length, then its units. false, with the units left
    // as stored, when the length exceeds 255.
    static bool convertHPlusCatalogKey(HFSPlusCatalogKey_& key);
    // recordType, flags, valence, folderID, the five dates, textEncoding.
    static void convertHPlusCatalogFolder(HFSPlusCatalogFolder_& folder);
    // recordType, flags, fileID, the five dates, textEncoding and both forks.
    static void convertHPlusCatalogFile(HFSPlusCatalogFile_& file);
    // recordType, parentID and the name as for a key; false when the length exceeds 255.
    static bool convertHPlusCatalogThread(HFSPlusCatalogThread_& thread);
    // keyLength, fileID, startBlock.
    static void convertHPlusExtentKey(HFSPlusExtentKey_& key);
    // The descriptors in order, stopping before the first whose startBlock is 0.
    static void convertHPlusExtRec(HFSPlusExtentRecord_& record);
    static void convertForkData(HFSPlusForkData_& fork);
    // count units; nothing when count is 0 or less.
    static void convertDMediaBigUniCharArrayToHost(char16_t* units, int32_t count);
    // Little-endian units are already in host order on the hosts this runs on.
    static void convertDMediaLittleUniCharArrayToHost(char16_t* units, int32_t count);
};
