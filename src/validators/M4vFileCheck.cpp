/*
 * Accepts a candidate on its ftyp brand and a known second atom, then measures it with an atom
 * walk under the default rules.
 */
#include "M4vFileCheck.h"

#include "IsoMediaWalk.h"
#include "ReadWindow.h"

M4vFileCheck::M4vFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool M4vFileCheck::isFile(FileHeader header, uint64_t sector)
{
    if (!IsoMediaWalk::isSizedFtypOfBrand(header, IsoMediaWalk::brandOf("M4V")))
        return false;
    ReadWindow window(readDiskFromM4vFileCheck, mountPath, context_, sector);
    return IsoMediaWalk::secondAtomIsKnown(window, header);
}

uint64_t M4vFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    IsoMediaWalk::Rules rules;
    // Built from the rules passed to the walk below, so a changed placement reaches both.
    ReadWindow window(readDiskFromM4vFileCheck, mountPath, context_, sector, rules.placement);
    return IsoMediaWalk::length(window, rules);
}
