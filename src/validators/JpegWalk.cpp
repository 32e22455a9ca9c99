/*
 * Measures a JPEG stream in two phases that share one running offset, total. The first hops from
 * length field to length field until the start-of-scan marker; the second searches the bytes after
 * it for FF D9. The rule sets decide what ends the walk early and which length is given then,
 * while a failed read gives 0 in both phases.
 */
#include "JpegWalk.h"

#include "CancelScanning.h"
#include "ReadWindow.h"

#include <algorithm>

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kEndOfImage = 0xD9;

} // namespace

JpegWalk::Rules JpegWalk::Rules::jpgFile()
{
    return {};
}

JpegWalk::Rules JpegWalk::Rules::tiffPreview()
{
    return {.requireStartOfImage = true};
}

JpegWalk::Rules JpegWalk::Rules::rawPreview()
{
    return {.requireStartOfImage = true, .endAtNonMarker = false, .endSlack = 2, .cap = 0x500000,
        .lengthAtCap = std::nullopt};
}

uint64_t JpegWalk::length(ReadWindow& window, const Rules& rules)
{
    if (!window.load(0))
        return 0;
    if (rules.requireStartOfImage) {
        auto start = window.be16(0);
        if (!start || *start != 0xFFD8)
            return 0;
    }
    if (bCancelScanning)
        return 4;
    auto atCap = [&](uint64_t reached) { return rules.lengthAtCap.value_or(reached); };

    // Segments: total is the offset of the next length field, just past a marker.
    uint64_t total = 4;
    while (true) {
        auto segmentLength = window.be16(total);
        if (!segmentLength)
            return 0;
        // A length field counts its own two bytes, so 0 and 1 are raised to 2 to keep the walk
        // moving. A 16 at offset 4 puts the next marker at 20 and the next length field at 22.
        uint64_t marker = total + std::max<uint16_t>(*segmentLength, 2);
        auto next = window.be16(marker);
        if (!next)
            return 0;
        total = marker + 2;
        bool isMarker = *next >> 8 == kMarker;
        if (!isMarker && rules.endAtNonMarker)
            return total;
        if (isMarker && (*next & 0xFF) == kStartOfScan)
            break;
        if (total > rules.cap)
            return atCap(total);
        if (bCancelScanning)
            return total;
    }

    // Entropy-coded data: every offset up to the cap is looked at for FF D9.
    while (true) {
        if (total > rules.cap)
            return atCap(total);
        if (bCancelScanning)
            return total;
        // The end is exclusive and at most one past the cap, so a search that finds nothing up to
        // there leaves total above the cap and the next round stops.
        uint64_t end = std::min<uint64_t>(rules.cap + 1, total + ReadWindow::kBytes);
        auto hit = window.find(kMarker, total, end);
        if (!hit)
            return 0;
        if (*hit == end) {
            total = end;
            continue;
        }
        auto after = window.u8(*hit + 1);
        if (!after)
            return 0;
        if (*after == kEndOfImage)
            return *hit + rules.endSlack;
        // One byte on, not two, so that in FF FF D9 the second FF is tried as well.
        total = *hit + 1;
    }
}
