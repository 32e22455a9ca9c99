#include "MpgFileCheck.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "ReadWindow.h"
#include "ScanContext.h"

#include <algorithm>
#include <optional>

namespace {

constexpr uint32_t kPack = 0x000001BA;
constexpr uint32_t kSequenceHeader = 0x000001B3;
constexpr uint32_t kSequenceEnd = 0x000001B7;
constexpr uint64_t kLastTotal = 0xFFFFFFF0;
constexpr uint64_t kLengthPastLastTotal = 0x3C00000;
constexpr uint64_t kSkippable = 10241;
// How far a pack stream's walk looks for the stream to go on after bytes it does not know.
constexpr uint64_t kLookAhead = 11620;
constexpr uint32_t kMostZeroGap = 99;
constexpr uint32_t kMostGap = 49;

bool isIn(uint32_t code, uint32_t first, uint32_t last)
{
    return code >= first && code <= last;
}

// The start codes that may follow a pack header at the start of a stream.
bool isFirstStreamCode(uint32_t code)
{
    switch (code) {
    case 0x1B8:
    case 0x1BB:
    case 0x1BD:
    case 0x1BE:
    case 0x1BF:
    case 0x1C0:
    case 0x1E0:
        return true;
    default:
        return false;
    }
}

// Where a pack stream goes on after a run of bytes it does not know.
bool isResumeCode(uint32_t code)
{
    return isIn(code, 0x1BA, 0x1C0) || code == 0x1E7 || code == 0x1E8 || code == 0x1EF;
}

// Picture, user data, sequence header and extension codes, group of pictures: the codes a
// video stream is walked by.
bool isVideoCode(uint32_t code)
{
    return code == 0x100 || isIn(code, 0x1B0, 0x1B6) || code == 0x1B8;
}

// What may follow a sequence end code for the stream to go on.
bool followsSequenceEnd(uint32_t code)
{
    return code == 0x100 || code == 0x1B8 || isIn(code, 0x1BA, 0x1C0) || code == 0x1DF || code == 0x1E0
        || code == 0x1EF;
}

// The offset of the first start code in [from, to) that a video stream is walked by, to
// when there is none; nullopt when a read fails.
std::optional<uint64_t> nextVideoCode(ReadWindow& window, uint64_t from, uint64_t to)
{
    // Every start code is 00 00 01 xx: look for the 01.
    for (uint64_t at = from; at < to;) {
        auto one = window.find(0x01, at + 2, to + 2);
        if (!one)
            return std::nullopt;
        if (*one >= to + 2)
            return to;
        uint64_t code = *one - 2;
        auto value = window.be32(code);
        if (!value)
            return std::nullopt;
        if (isVideoCode(*value) || *value == kSequenceEnd)
            return code;
        at = code + 1;
    }
    return to;
}

} // namespace

MpgFileCheck::MpgFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool MpgFileCheck::isFile(FileHeader header, uint64_t sector)
{
    bHeader0x1B3 = false;
    uint32_t code = ByteView(header).be32(0);
    if ((code != kPack && code != kSequenceHeader) || !isFileValidated(sector))
        return false;
    bHeader0x1B3 = code == kSequenceHeader;
    return true;
}

bool MpgFileCheck::isFileValidated(uint64_t sector)
{
    ReadWindow window(readDiskFromMpgFileCheck, mountPath, context_, sector);
    for (uint32_t offset = 4; offset <= 49; ++offset) {
        auto code = window.be32(offset);
        if (!code)
            return false;
        if (isFirstStreamCode(*code)) {
            context_.uBAFrameValue = offset;
            return true;
        }
    }
    return false;
}

// Docs: docs/formats/audio-video.md.
uint64_t MpgFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    context_.bSkipFileSize = false;
    ReadWindow window(readDiskFromMpgFileCheck, mountPath, context_, sector);
    if (!window.load(0))
        return 0;
    return bHeader0x1B3 ? sequenceStreamLength(window) : packStreamLength(window, sector);
}

uint64_t MpgFileCheck::skippingWhenLong(uint64_t total)
{
    if (total >= kSkippable)
        context_.bSkipFileSize = true;
    return total;
}

// Packs and packets by their lengths; a run of unknown bytes is either jumped, when the
// stream goes on kLookAhead bytes further, or stepped over until the walk leaves the stream.
uint64_t MpgFileCheck::packStreamLength(ReadWindow& window, uint64_t sector)
{
    ReadWindow ahead(readDiskFromMpgFileCheck, mountPath, context_, sector);
    uint64_t packHeader = context_.uBAFrameValue;
    uint64_t total = 0;
    bool inStream = true;
    bool lookedAhead = false;
    uint32_t gap = 0;
    while (total <= kLastTotal && !bCancelScanning) {
        auto code = window.be32(total);
        if (!code)
            break;
        if (*code == kPack || isIn(*code, 0x1B9, 0x1EF)) {
            uint64_t step = packHeader;
            if (*code != kPack) {
                auto packetLength = window.be16(total + 4);
                if (!packetLength)
                    break;
                step = 6 + uint64_t(*packetLength);
            }
            // Without a header test before it the pack length is unknown.
            if (step == 0)
                break;
            total += step;
            inStream = true;
            gap = 0;
            lookedAhead = false;
        } else if (!lookedAhead) {
            auto there = ahead.be32(total + kLookAhead);
            if (!there)
                break;
            if (isResumeCode(*there))
                total += kLookAhead;
            else
                lookedAhead = true;
        } else {
            if (!inStream)
                break;
            if (gap > (*code == 0 ? kMostZeroGap : kMostGap))
                inStream = false;
            ++total;
            ++gap;
        }
    }
    if (total > kLastTotal) {
        context_.bSkipFileSize = true;
        return kLengthPastLastTotal;
    }
    return skippingWhenLong(total);
}

// From start code to start code, until none follows within the gap a picture of the
// sequence's size could leave.
uint64_t MpgFileCheck::sequenceStreamLength(ReadWindow& window)
{
    auto width = window.be16(4);
    auto height = window.be16(5);
    if (!width || !height)
        return 0;
    uint64_t gapLimit
        = uint64_t(*width >> 4) * (*height & 0xFFF) * 3 + 2 * uint64_t(context_.u32BytesInSectorForScanClasses);
    uint64_t total = 4;
    uint64_t from = total;
    while (!bCancelScanning) {
        // One window's worth at a time, so that a stop request is seen in a long gap.
        uint64_t limit = total + gapLimit;
        uint64_t to = std::min(limit, from + ReadWindow::kBytes);
        auto at = nextVideoCode(window, from, to);
        if (!at)
            break;
        if (*at == to) {
            if (to == limit)
                break;
            from = to;
            continue;
        }
        auto code = window.be32(*at);
        if (!code)
            break;
        total = *at + 4;
        from = total;
        if (total > kLastTotal) {
            context_.bSkipFileSize = true;
            return 0;
        }
        if (*code == kSequenceEnd) {
            auto next = window.be32(total);
            if (!next || !followsSequenceEnd(*next))
                break;
        }
    }
    skippingWhenLong(total);
    return total > kLastTotal ? 0 : total;
}
