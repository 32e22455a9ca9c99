#include "ScanContext.h"

void ScanContext::clearAfterCandidate()
{
    bRawJpgFileFound = false;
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
