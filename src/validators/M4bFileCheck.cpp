/*
 * Checks the ftyp brand in the header and the second atom on disk, then sizes the file by an atom
 * walk under the default rules.
 */
#include "M4bFileCheck.h"

#include "IsoMediaWalk.h"
#include "ReadWindow.h"

M4bFileCheck::M4bFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool M4bFileCheck::isFile(FileHeader header, uint64_t sector)
{
    if (!IsoMediaWalk::isSizedFtypOfBrand(header, IsoMediaWalk::brandOf("M4B")))
        return false;
    ReadWindow window(readDiskFromM4bFileCheck, mountPath, context_, sector);
    return IsoMediaWalk::secondAtomIsKnown(window, header);
}

uint64_t M4bFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    IsoMediaWalk::Rules rules;
    // The window takes its placement from the same rules as the walk, so the two stay in step.
    ReadWindow window(readDiskFromM4bFileCheck, mountPath, context_, sector, rules.placement);
    return IsoMediaWalk::length(window, rules);
}
