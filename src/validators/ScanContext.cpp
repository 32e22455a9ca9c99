/*
 * Resets, fills and derives the state that the validators of a run pass to each other and to the
 * carving loop. The byte order taken from one candidate's header steers how its fields are read,
 * so it is cleared with the verdicts before the next candidate.
 */
#include "ScanContext.h"

#include "TiffReader.h"

#include <algorithm>

void ScanContext::clearAfterCandidate()
{
    // The whole report, so that no later file takes the preview of a rejected candidate.
    bRawJpgFileFound = false;
    u64RawJpgFileSectorNumber = 0;
    uExtraBytesOfJpgFileOffset = 0;
    u64RawJpgFileSize = 0;
    bLittleEndianFile = false;
    bBigEndianFile = false;
    bSonySr2FileFound = false;
    bKodakKdcFileFound = false;
    bKodakK25FileFound = false;
    bKodakDcrFileFound = false;
    bPentaxPefFileFound = false;
    bPentaxDngFileFound = false;
    bCanonCr2FileFound = false;
    bNikonNefFileFound = false;
    bTiffFileFound = false;
    bOlympusOrfFileFound = false;
    bRawPanasonicFileFound = false;
    bLeicaFileFound = false;
    bThreefrFileFound = false;
    bCanonCrwFileFound = false;
    bRawTiffFileFound = false;
    bCanonRawTiff = false;
}

std::optional<bool> ScanContext::takeByteOrder(FileHeader header)
{
    auto littleEndian = TiffReader::littleEndian(header);
    bLittleEndianFile = littleEndian.value_or(false);
    // With neither mark both flags end up false, which the sizing methods test before they read.
    bBigEndianFile = littleEndian && !*littleEndian;
    return littleEndian;
}

void ScanContext::placeRawJpg(uint64_t sector, uint64_t offset)
{
    // At least 1, so that a sector size of 0 cannot divide by zero.
    uint32_t bytesPerSector = std::max<uint32_t>(u32BytesInSectorForScanClasses, 1);
    // With 512-byte sectors, offset 1300 gives sector + 2 and 276 extra bytes.
    u64RawJpgFileSectorNumber = sector + offset / bytesPerSector;
    uExtraBytesOfJpgFileOffset = uint32_t(offset % bytesPerSector);
}
