/*
 * Leaves recognition to the camera analysis and sizing to KodakLength, which reads the TIFF
 * directories through a window on the candidate's sector.
 */
#include "K25FileCheck.h"

#include "KodakLength.h"
#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffReader.h"

// analysis_ is declared last in the class, so the path and volume handed to it are already
// constructed.
K25FileCheck::K25FileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::k25(), readDiskFromK25FileCheck, mountPath, context)
{
}

bool K25FileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

uint64_t K25FileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    // Without a byte order the TIFF fields can't be read; with both flags set, little-endian wins.
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    ReadWindow window(readDiskFromK25FileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);
    return KodakLength::fileSize(tiff, header, KodakLength::Rules::k25());
}
