#include "AmrFileCheck.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "ReadWindow.h"

#include <optional>

namespace {

constexpr uint64_t kNarrowMagic = 6; // "#!AMR\n"
constexpr uint64_t kWideMagic = 9; // "#!AMR-WB\n"
// 1.9 GiB: the frame that passes this is the last one counted.
constexpr uint64_t kLongest = 2040109465;

// A frame's length with its header byte, by the byte; none for a byte that starts no frame
// (only good-quality frames of the speech modes and, for wide band, comfort noise).
std::optional<uint64_t> frameLength(uint8_t headerByte, bool wideBand)
{
    static constexpr uint8_t kNarrow[] = {13, 14, 16, 18, 20, 21, 27, 32};
    static constexpr uint8_t kWide[] = {18, 24, 33, 37, 41, 47, 51, 59, 61};
    if ((headerByte & 0x87) != 0x04)
        return std::nullopt;
    unsigned mode = headerByte >> 3;
    if (wideBand)
        return mode < std::size(kWide) ? std::optional<uint64_t>(kWide[mode]) : std::nullopt;
    return mode < std::size(kNarrow) ? std::optional<uint64_t>(kNarrow[mode]) : std::nullopt;
}

} // namespace

AmrFileCheck::AmrFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool AmrFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    if (!bytes.matches(0, "#!AMR"))
        return false;
    bWideBandAmr = bytes.matches(5, "-WB\n");
    return true;
}

// Docs: docs/formats/audio-video.md. No slack: the frames end the file exactly.
uint64_t AmrFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    ReadWindow window(readDiskFromAmrFileCheck, mountPath, context_, sector);
    if (!window.load(0))
        return 0;
    uint64_t total = bWideBandAmr ? kWideMagic : kNarrowMagic;
    while (!bCancelScanning) {
        auto headerByte = window.u8(total);
        if (!headerByte)
            break;
        auto length = frameLength(*headerByte, bWideBandAmr);
        if (!length)
            break;
        total += *length;
        if (total > kLongest)
            break;
    }
    return total;
}
