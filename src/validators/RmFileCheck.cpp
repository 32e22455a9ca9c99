#include "RmFileCheck.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "FourCC.h"
#include "ReadWindow.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 6> kKnownChunks
    = {fourCC(".RMF"), fourCC("PROP"), fourCC("MDPR"), fourCC("CONT"), fourCC("DATA"), fourCC("INDX")};

// 1.99 GiB: a longer chunk is not believed.
constexpr uint32_t kLongestChunk = 0x7F5C28F5;
// The chain ends before a chunk that would take it past this.
constexpr uint64_t kLongest = 0xFFFFFFF0;

} // namespace

RmFileCheck::RmFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool RmFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    return bytes.matches(0, ".RMF") && bytes.be32(4) == 18;
}

// Docs: docs/formats/audio-video.md. No slack and no lower limit.
uint64_t RmFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    ReadWindow window(readDiskFromRmFileCheck, mountPath, context_, sector);
    if (!window.load(0) || bCancelScanning)
        return 0;
    uint64_t total = 0;
    while (!bCancelScanning) {
        auto id = window.be32(total);
        if (!id || !isOneOf(*id, kKnownChunks))
            break;
        auto length = window.be32(total + 4);
        if (!length || *length == 0 || *length > kLongestChunk || total + *length > kLongest)
            break;
        total += *length;
    }
    return total;
}
