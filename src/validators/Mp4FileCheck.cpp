/*
 * Accepts an ISO media file whose ftyp brand is not claimed by a sibling format, and leaves its
 * length to IsoMediaWalk. Each method opens its own window at the candidate's sector, so no result
 * passes from the test to the sizing.
 */
#include "Mp4FileCheck.h"

#include "ByteView.h"
#include "FourCC.h"
#include "IsoMediaWalk.h"
#include "ReadWindow.h"

#include <array>

namespace {

const IsoMediaWalk::Rules kRules = {.ftypOnlyAt64K = true, .lengthWhenShort = 0};

// The brands of the family's other classes.
constexpr std::array<uint32_t, 5> kOtherBrands = {IsoMediaWalk::brandOf("3g2"), IsoMediaWalk::brandOf("3gp"),
    IsoMediaWalk::brandOf("M4A"), IsoMediaWalk::brandOf("M4B"), IsoMediaWalk::brandOf("M4V")};

} // namespace

Mp4FileCheck::Mp4FileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool Mp4FileCheck::isFile(FileHeader header, uint64_t sector)
{
    if (!IsoMediaWalk::firstSizeFits(header) || !IsoMediaWalk::isFtyp(header))
        return false;
    // Byte 8 is where an ftyp atom holds its major brand. These tests need the header alone, so a
    // sibling's file is turned down before the window below is opened.
    if (isOneOf(IsoMediaWalk::brand(header), kOtherBrands) || ByteView(header).matches(8, "qt"))
        return false;
    ReadWindow window(readDiskFromMp4FileCheck, mountPath, context_, sector);
    return IsoMediaWalk::secondAtomIsKnown(window, header);
}

uint64_t Mp4FileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    ReadWindow window(readDiskFromMp4FileCheck, mountPath, context_, sector, kRules.placement);
    return IsoMediaWalk::length(window, kRules);
}
