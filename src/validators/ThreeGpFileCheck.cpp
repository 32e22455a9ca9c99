/*
 * Tells a candidate by its ftyp brand alone, then lets the shared ISO media walk measure it under
 * default rules.
 */
#include "ThreeGpFileCheck.h"

#include "IsoMediaWalk.h"
#include "ReadWindow.h"

ThreeGpFileCheck::ThreeGpFileCheck(std::string path, ScanContext& context) :
    mountPath(std::move(path)), context_(context)
{
}

// The size of the first atom is not looked at.
bool ThreeGpFileCheck::isFile(FileHeader header, uint64_t)
{
    return IsoMediaWalk::isFtyp(header) && IsoMediaWalk::brand(header) == IsoMediaWalk::brandOf("3gp");
}

uint64_t ThreeGpFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    IsoMediaWalk::Rules rules;
    // Window and walk share one rules object, so the placement of reads matches what the walk is
    // given.
    ReadWindow window(readDiskFromThreeGpFileCheck, mountPath, context_, sector, rules.placement);
    return IsoMediaWalk::length(window, rules);
}
