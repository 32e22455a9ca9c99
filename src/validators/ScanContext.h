#pragma once

#include "FileCheck.h"

#include <cstdint>
#include <optional>

// What the validators of one carving run share with the carving loop and with each other.
// The carving thread owns it and makes it before the validators; only that thread touches
// it. The stop request is not here: it is the global bCancelScanning.
struct ScanContext {
    // bytesInSector: the sector size of the medium being carved.
    explicit ScanContext(uint32_t bytesInSector) : u32BytesInSectorForScanClasses(bytesInSector) {}

    // Validator reads work in whole 64 KB windows, so only these sector sizes are read;
    // with any other the reads fail.
    static bool validSectorSize(uint32_t bytesPerSector)
    {
        return bytesPerSector >= 512 && bytesPerSector <= 4096 && (bytesPerSector & (bytesPerSector - 1)) == 0;
    }

    // The loop's clearing after every candidate sector, so that no analysis of one
    // candidate is taken for the next.
    void clearAfterCandidate();
    // Points the RAW-JPG report at byte offset of the file that starts at sector (the flag
    // and the size are the caller's).
    void placeRawJpg(uint64_t sector, uint64_t offset);
    // Sets the byte order that header bytes 0-1 name ("II", "MM") and clears the other;
    // neither: both cleared and nullopt. The value is whether the file is little-endian.
    std::optional<bool> takeByteOrder(FileHeader header);

    uint32_t u32BytesInSectorForScanClasses;

    // Set by a validator to make the loop jump over the file just sized; the loop clears it.
    bool bSkipFileSize = false;
    // The MPEG pack-header length found by the header test, for the sizing that follows.
    uint32_t uBAFrameValue = 0;

    // Which TIFF-family classes are in the run's list of validators.
    bool bArwSelected = false;
    bool bSonySr2Selected = false;
    bool bKdcSelected = false;
    bool bK25Selected = false;
    bool bKodakDcrSelected = false;
    bool bPentaxSelected = false;
    bool bDngSelected = false;
    bool bCanonSelected = false;
    bool bNikonSelected = false;
    bool bTiffSelected = false;
    bool bOlympusSelected = false;
    bool bRawPanasonicSelected = false;
    bool bLeicaSelected = false;
    bool bThreefrFileSelected = false;

    // The verdict of the shared analysis of a TIFF-based candidate.
    bool bSonySr2FileFound = false;
    bool bKodakKdcFileFound = false;
    bool bKodakK25FileFound = false;
    bool bKodakDcrFileFound = false;
    bool bPentaxPefFileFound = false;
    bool bPentaxDngFileFound = false;
    bool bCanonCr2FileFound = false;
    bool bNikonNefFileFound = false;
    bool bTiffFileFound = false;
    bool bOlympusOrfFileFound = false;
    bool bRawPanasonicFileFound = false;
    bool bLeicaFileFound = false;
    bool bThreefrFileFound = false;
    bool bCanonCrwFileFound = false;
    bool bRawTiffFileFound = false;
    bool bCanonRawTiff = false;
    bool bLittleEndianFile = false;
    bool bBigEndianFile = false;
    bool bSonyArwA100File = false;
    bool bSonyArwA700File = false;

    // The RAW-JPG report: a JPEG preview inside the file just sized, for the loop to file.
    bool bRawJpgFileFound = false;
    uint64_t u64RawJpgFileSectorNumber = 0;
    uint32_t uExtraBytesOfJpgFileOffset = 0;
    uint64_t u64RawJpgFileSize = 0;

    // A failed validator read shows its alert once per run; later ones are only logged.
    bool readErrorAlertShown = false;
};
