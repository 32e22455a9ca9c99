/*
 * Recognises a candidate through the camera analysis and hands both the file's length and that of
 * an embedded JPEG to PanasonicLength, lending it this class's own volume, path and context.
 */
#include "LeicaFileCheck.h"

#include "PanasonicLength.h"

// analysis_ receives the path and volume members, so it has to stay declared after them.
LeicaFileCheck::LeicaFileCheck(std::string path, ScanContext& context)
    : mountPath(std::move(path)), context_(context),
      analysis_(CameraProfile::leica(), readDiskFromLeicaFileCheck, mountPath, context)
{
}

bool LeicaFileCheck::isFile(FileHeader header, uint64_t sector)
{
    return analysis_.isFile(header, sector);
}

uint64_t LeicaFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    return PanasonicLength::fileSize(readDiskFromLeicaFileCheck, mountPath, context_, header, sector);
}

uint64_t LeicaFileCheck::jpegSize(uint64_t sector, uint32_t offset)
{
    return PanasonicLength::jpegSize(readDiskFromLeicaFileCheck, mountPath, context_, sector, offset);
}
