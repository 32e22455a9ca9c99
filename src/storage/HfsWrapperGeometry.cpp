/*
 * Recognises an HFS wrapper and works out the start and length, in device sectors, of the volume
 * embedded in it.
 */
#include "HfsWrapperGeometry.h"

#include "VolumeInformationBlock.h"

bool HfsWrapperGeometry::wrapsHfsPlus(const MasterDirectoryBlock& mdb)
{
    return mdb.drSigWord == kHFSSigWord && (mdb.drEmbedSigWord == kHFSPlusSigWord || mdb.drEmbedSigWord == kHFSXSigWord);
}

uint64_t HfsWrapperGeometry::embeddedStartSector(const MasterDirectoryBlock& mdb, uint64_t wrapperStart,
    uint32_t sectorSize)
{
    if (sectorSize == 0)
        return wrapperStart;
    // With drAlBlSt 16, xdrStABN 2 and 4096-byte blocks this is 8192 + 8192 = 16384 bytes: 32
    // sectors of 512, or 4 of 4096.
    uint64_t bytes = uint64_t(mdb.drAlBlSt) * 512 + uint64_t(mdb.drEmbedExtent.xdrStABN) * mdb.drAlBlkSiz;
    return wrapperStart + bytes / sectorSize;
}

uint64_t HfsWrapperGeometry::embeddedSectorCount(const MasterDirectoryBlock& mdb, uint32_t sectorSize)
{
    if (sectorSize == 0)
        return 0;
    return uint64_t(mdb.drEmbedExtent.xdrNumABlks) * mdb.drAlBlkSiz / sectorSize;
}
