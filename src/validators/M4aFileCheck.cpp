/*
 * Tests the ftyp brand in the header, then the atom after it on disk, and sizes the file by an
 * atom walk under its own rules.
 */
#include "M4aFileCheck.h"

#include "IsoMediaWalk.h"
#include "ReadWindow.h"

namespace {

// M4B and M4V walk with the default rules; these fields are what sets M4A apart.
const IsoMediaWalk::Rules kRules = {.endPast2GiB = false, .dropLastWhenHuge = true, .slackWhenHuge = 512};

} // namespace

M4aFileCheck::M4aFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool M4aFileCheck::isFile(FileHeader header, uint64_t sector)
{
    if (!IsoMediaWalk::isSizedFtypOfBrand(header, IsoMediaWalk::brandOf("M4A")))
        return false;
    // Reached only once the brand fits, so other candidates cost no window.
    ReadWindow window(readDiskFromM4aFileCheck, mountPath, context_, sector);
    return IsoMediaWalk::secondAtomIsKnown(window, header);
}

uint64_t M4aFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    ReadWindow window(readDiskFromM4aFileCheck, mountPath, context_, sector, kRules.placement);
    return IsoMediaWalk::length(window, kRules);
}
