/*
 * Measures a QuickTime or ISO media file by adding up its top-level atom sizes for as long as the
 * types are known. The static header tests help a validator decide whether a file starts here, and
 * the walk then applies the caller's rules for zero sizes, oversized totals and very short files.
 * The only state is the running total, the last atom's size and the window's read count, which
 * shows when to notify the caller.
 */
#include "IsoMediaWalk.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "FourCC.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 8> kKnownTypes = {fourCC("free"), fourCC("ftyp"), fourCC("mdat"), fourCC("moov"),
    fourCC("pnot"), fourCC("skip"), fourCC("uuid"), fourCC("wide")};

constexpr uint32_t kSmallestFirstAtom = 8;
constexpr uint32_t kLargestFirstAtom = 0x100000;
constexpr uint64_t kLastTotal = 0xFFFFFFF0;
constexpr uint64_t k2GiB = 0x7FFFFFF8;
constexpr uint64_t kShortest = 10240;
// A size field of 1: the real size is the 64-bit value after the type.
constexpr uint32_t kLargeSize = 1;
// What a 64-bit size too large for the family's lengths counts as: any size this large
// ends the walk by the rule for totals above kLastTotal.
constexpr uint64_t kHugeSize = 0xFFFFFFFF;

} // namespace

bool IsoMediaWalk::isKnownType(uint32_t type)
{
    return isOneOf(type, kKnownTypes);
}

bool IsoMediaWalk::firstSizeFits(FileHeader header)
{
    uint32_t size = ByteView(header).be32(0);
    return size >= kSmallestFirstAtom && size <= kLargestFirstAtom;
}

bool IsoMediaWalk::isFtyp(FileHeader header)
{
    return ByteView(header).be32(4) == fourCC("ftyp");
}

uint32_t IsoMediaWalk::brand(FileHeader header)
{
    return ByteView(header).be24(8);
}

bool IsoMediaWalk::secondAtomIsKnown(ReadWindow& window, FileHeader header)
{
    // The second atom starts where the first ends: a first size of 0x18 puts its type at 0x1C. The
    // sum is made in 64 bits so that a large size cannot wrap.
    auto type = window.be32(uint64_t(ByteView(header).be32(0)) + 4);
    return type && isKnownType(*type);
}

bool IsoMediaWalk::isSizedFtypOfBrand(FileHeader header, uint32_t wanted)
{
    return firstSizeFits(header) && isFtyp(header) && brand(header) == wanted;
}

uint64_t IsoMediaWalk::length(ReadWindow& window, const Rules& rules, const std::function<void(uint64_t)>& movedTo)
{
    if (!window.load(0))
        return 0;
    uint64_t total = 0;
    uint64_t last = 0;
    int reads = window.reads();
    while (!bCancelScanning && total < kLastTotal) {
        auto size32 = window.be32(total);
        auto type = window.be32(total + 4);
        if (!size32 || !type || !isKnownType(*type))
            break;
        // The first atom lies at 0, a multiple of any window size, so this rule can only stop a
        // later ftyp.
        if (rules.ftypOnlyAt64K && *type == fourCC("ftyp") && total % ReadWindow::kBytes != 0)
            break;
        uint64_t size = *size32;
        if (size == kLargeSize) {
            auto high = window.be32(total + 8);
            auto low = window.be32(total + 12);
            if (!high || !low)
                break;
            size = *high != 0 ? kHugeSize : *low;
        }
        // Tested after the 64-bit size is resolved, because that can be 0 as well; a step of 0
        // would keep the loop in place for good.
        if (size == 0) {
            if (!rules.zeroSizeCountsAsEight)
                break;
            size = 8;
        }
        last = size;
        total += size;
        // Comes after the checks above, so a pass that ends the walk there reports nothing.
        // Several reads in one pass give one call, with the window's current sector.
        if (auto at = window.windowSector(); movedTo && at && window.reads() != reads)
            movedTo(*at);
        reads = window.reads();
        if (rules.endPast2GiB && total > k2GiB)
            break;
    }
    // With a 0x20-byte ftyp followed by an atom whose 64-bit size has a nonzero high half,
    // dropping the last atom leaves 0x20 plus the rule's slack.
    if (total > kLastTotal)
        return rules.dropLastWhenHuge ? total - last + rules.slackWhenHuge : rules.lengthWhenHuge;
    if (total < kShortest)
        return rules.lengthWhenShort;
    return total + 512;
}
