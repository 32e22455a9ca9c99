/*
 * Recognises a candidate through the camera analysis, then sizes it with KodakLength under the KDC
 * rules, reading from the candidate's sector.
 */
#include "KdcFileCheck.h"

#include "KodakLength.h"
#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffReader.h"

// The initialiser passes the members, not the moved-from path; analysis_ is declared after them
// and so is built last.
KdcFileCheck::KdcFileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::kdc(), readDiskFromKdcFileCheck, mountPath, context)
{
}

bool KdcFileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

uint64_t KdcFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    // The reader needs a byte order; a clear little-endian flag means big-endian only once this
    // test has passed.
    if (!context_.bLittleEndianFile && !context_.bBigEndianFile)
        return 0;
    ReadWindow window(readDiskFromKdcFileCheck, mountPath, context_, sector);
    TiffReader tiff(window, context_.bLittleEndianFile);
    return KodakLength::fileSize(tiff, header, KodakLength::Rules::kdc());
}
