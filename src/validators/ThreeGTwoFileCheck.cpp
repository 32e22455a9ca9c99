/*
 * Accepts a candidate by the brand in its header and takes its length from the shared walk over
 * ISO media atoms, with the default rules.
 */
#include "ThreeGTwoFileCheck.h"

#include "IsoMediaWalk.h"
#include "ReadWindow.h"

ThreeGTwoFileCheck::ThreeGTwoFileCheck(std::string path, ScanContext& context) :
    mountPath(std::move(path)), context_(context)
{
}

// The size of the first atom is not looked at.
bool ThreeGTwoFileCheck::isFile(FileHeader header, uint64_t)
{
    return IsoMediaWalk::isFtyp(header) && IsoMediaWalk::brand(header) == IsoMediaWalk::brandOf("3g2");
}

uint64_t ThreeGTwoFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    IsoMediaWalk::Rules rules;
    // The window takes its placement from the same rules that steer the walk, so rules comes
    // first.
    ReadWindow window(readDiskFromThreeGTwoFileCheck, mountPath, context_, sector, rules.placement);
    return IsoMediaWalk::length(window, rules);
}
