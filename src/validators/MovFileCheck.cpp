/*
 * Recognises a QuickTime movie by its first two atoms and sizes it by an atom walk, logging the
 * start and each position the walk reports back. Header tests come first, so a window is opened
 * only for a candidate whose first atom fits.
 */
#include "MovFileCheck.h"

#include "ByteView.h"
#include "Format.h"
#include "FourCC.h"
#include "IsoMediaWalk.h"
#include "ReadWindow.h"
#include "SystemLog.h"

namespace {

// The placement here also goes to the sizing window, so the window and the walk share one setting.
const IsoMediaWalk::Rules kRules = {.placement = ReadWindow::Placement::Sliding,
    .zeroSizeCountsAsEight = true,
    .endPast2GiB = false,
    .dropLastWhenHuge = true,
    .slackWhenHuge = 0,
    .lengthWhenShort = 0};

} // namespace

MovFileCheck::MovFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool MovFileCheck::isFile(FileHeader header, uint64_t sector)
{
    if (!IsoMediaWalk::firstSizeFits(header))
        return false;
    ByteView bytes(header);
    uint32_t type = bytes.be32(4);
    // An ftyp of another brand is refused outright, which leaves M4A and its kin to their own
    // validators. Without an ftyp, a known atom type is enough, except free.
    bool starts
        = type == fourCC("ftyp") ? bytes.matches(8, "qt") : type != fourCC("free") && IsoMediaWalk::isKnownType(type);
    if (!starts)
        return false;
    ReadWindow window(readDiskFromMovFileCheck, mountPath, context_, sector);
    return IsoMediaWalk::secondAtomIsKnown(window, header);
}

uint64_t MovFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    SystemLog::log(format("mov size calc started at sect: %lld", sector));
    ReadWindow window(readDiskFromMovFileCheck, mountPath, context_, sector, kRules.placement);
    return IsoMediaWalk::length(
        window, kRules, [](uint64_t at) { SystemLog::log(format("mov size calc continued at sect: %lld", at)); });
}
