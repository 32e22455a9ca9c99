/*
 * Recognises a PNG from its first 16 bytes and measures it by adding up chunk lengths read through
 * a ReadWindow. Only each chunk's length and type are looked at, not its data or checksum. A
 * failed read gives 0, while an unknown type, an overlong chunk or a stop request during the walk
 * keeps the total reached.
 */
#include "PngFileCheck.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "FourCC.h"
#include "ReadWindow.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 18> kKnownChunks = {fourCC("IDAT"), fourCC("IHDR"), fourCC("IEND"), fourCC("PLTE"),
    fourCC("cHRM"), fourCC("gAMA"), fourCC("iCCP"), fourCC("sBIT"), fourCC("sRGB"), fourCC("bKGD"), fourCC("hIST"),
    fourCC("tRNS"), fourCC("pHYs"), fourCC("sPLT"), fourCC("tIME"), fourCC("iTXt"), fourCC("tEXt"), fourCC("zTXt")};

constexpr uint64_t kLongestChunk = 51404800;
constexpr uint64_t kLastWalked = 0x31FFFFF;
constexpr uint64_t kLongest = 0x620C000;
constexpr uint64_t kLengthWhenLonger = 0x500204;
constexpr uint64_t kShortest = 50;
// The walk's offset runs 4 bytes behind each chunk, so this is the end of the last one
// plus 512.
constexpr uint64_t kSlack = 516;

} // namespace

PngFileCheck::PngFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool PngFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    return bytes.u8(0) == 0x89 && bytes.matches(1, "PNG") && bytes.matches(12, "IHDR");
}

uint64_t PngFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    ReadWindow window(readDiskFromPngFileCheck, mountPath, context_, sector);
    if (!window.load(0) || bCancelScanning)
        return 0;
    // 4 bytes before the chunk that follows the signature and IHDR.
    uint64_t total = 29;
    while (true) {
        // With total at 29, the length is at 33 and the type at 37.
        auto type = window.be32(total + 8);
        if (!type)
            return 0;
        if (!isOneOf(*type, kKnownChunks))
            break;
        auto length = window.be32(total + 4);
        if (!length)
            return 0;
        if (*length > kLongestChunk)
            break;
        // The 12 bytes are the length, type and checksum: 100 data bytes move the walk by 112.
        total += uint64_t(*length) + 12;
        if (total > kLastWalked || bCancelScanning)
            break;
    }
    // A last step from just under kLastWalked can add nearly kLongestChunk, so the total can pass
    // kLongest.
    if (total > kLongest)
        return kLengthWhenLonger;
    // With no chunk stepped over, the total is still 29 and gives 0.
    return total < kShortest ? 0 : total + kSlack;
}
