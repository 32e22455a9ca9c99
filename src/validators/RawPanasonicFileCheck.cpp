/*
 * Connects the shared Panasonic code to the FileCheck interface: recognition goes to a
 * CameraAnalysis with the rawPanasonic profile, and both lengths come from PanasonicLength.
 */
#include "RawPanasonicFileCheck.h"

#include "PanasonicLength.h"

// Members are initialised in declaration order, so analysis_ must stay declared after the path and
// reader it is given.
RawPanasonicFileCheck::RawPanasonicFileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::rawPanasonic(), readDiskFromRawPanasonicFileCheck, mountPath, context)
{
}

bool RawPanasonicFileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

uint64_t RawPanasonicFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    return PanasonicLength::fileSize(readDiskFromRawPanasonicFileCheck, mountPath, context_, header, sector);
}

uint64_t RawPanasonicFileCheck::jpegSize(uint64_t sector, uint32_t offset)
{
    return PanasonicLength::jpegSize(readDiskFromRawPanasonicFileCheck, mountPath, context_, sector, offset);
}
