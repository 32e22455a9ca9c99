/*
 * Recognises an AIFF candidate by its FORM header and the identifier of its second chunk, then
 * sizes it by stepping from chunk to chunk. Both read through a window whose offsets count from
 * the candidate's first byte. The walk ends at the first unknown identifier or failed read, and
 * what was counted until then gives the length.
 */
#include "AifFileCheck.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "FourCC.h"
#include "ReadWindow.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 13> kKnownChunks
    = {fourCC("(c) "), fourCC("AESD"), fourCC("ANNO"), fourCC("APPL"), fourCC("AUTH"), fourCC("COMM"), fourCC("COMT"),
        fourCC("FVER"), fourCC("INST"), fourCC("MARK"), fourCC("MIDI"), fourCC("NAME"), fourCC("SSND")};

constexpr uint64_t kFormHeader = 12;
constexpr uint64_t kLastTotal = 0xFFFFFFF0;
constexpr uint64_t kLengthPastLastTotal = 0x3C00000;
constexpr uint64_t k2GiB = 0x7FFFFFF8;
constexpr uint64_t kLengthPast2GiB = 0x3C00200;
constexpr uint64_t kShortest = 1024;

// A chunk's header and data, and the pad byte that follows data of odd length.
uint64_t chunkSpan(uint32_t dataLength)
{
    // Data of 5 bytes spans 8 + 5 + 1 = 14.
    return 8 + uint64_t(dataLength) + (dataLength & 1);
}

} // namespace

AifFileCheck::AifFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool AifFileCheck::isFile(FileHeader header, uint64_t sector)
{
    ByteView bytes(header);
    if (!bytes.matches(0, "FORM") || !bytes.matches(8, "AIF"))
        return false;
    ReadWindow window(readDiskFromAifFileCheck, mountPath, context_, sector);
    // The first chunk starts at byte 12, so its data length is at byte 16. A length of 18 spans 26
    // bytes and puts the second identifier at 38.
    auto second = window.be32(kFormHeader + chunkSpan(bytes.be32(16)));
    return second && isOneOf(*second, kKnownChunks);
}

// Docs: docs/formats/audio-video.md. total counts the chunks after the FORM header.
uint64_t AifFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    ReadWindow window(readDiskFromAifFileCheck, mountPath, context_, sector);
    if (!window.load(0))
        return 0;
    uint64_t total = 0;
    while (!bCancelScanning) {
        auto id = window.be32(kFormHeader + total);
        if (!id || !isOneOf(*id, kKnownChunks))
            break;
        auto length = window.be32(kFormHeader + total + 4);
        if (!length)
            break;
        total += chunkSpan(*length);
        // The 64-bit sum can pass the 32-bit range without wrapping, so this also bounds the walk.
        if (total > kLastTotal)
            return kLengthPastLastTotal;
    }
    if (total > k2GiB)
        return kLengthPast2GiB;
    // The 512 also covers the 12 header bytes that total leaves out: 1023 gives 512, 1024 gives
    // 1536.
    return total < kShortest ? 512 : total + 512;
}
