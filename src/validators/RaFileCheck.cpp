#include "RaFileCheck.h"

#include "ByteView.h"
#include "FourCC.h"
#include "ReadWindow.h"

namespace {

// 1.99 GiB.
constexpr uint64_t kLongest = 2136746229;
// The header's length field counts what follows the first 16 bytes.
constexpr uint64_t kFixedHeader = 16;
constexpr uint64_t kTagHeader = 8;

} // namespace

RaFileCheck::RaFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool RaFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    if (bytes.be32(0) != 0x2E7261FD) // ".ra" 0xFD
        return false;
    uint16_t version = bytes.be16(4);
    return version == 3 || (version == 4 && bytes.be16(6) == 0 && bytes.matches(8, ".ra4"));
}

// Docs: docs/formats/audio-video.md. No slack and no lower limit. When the tag cannot be
// read the file is taken without it.
uint64_t RaFileCheck::fileSizeCalculation(FileHeader header, uint64_t sector)
{
    uint64_t end = uint64_t(ByteView(header).be32(12)) + kFixedHeader;
    if (end > kLongest)
        return 0;
    ReadWindow window(readDiskFromRaFileCheck, mountPath, context_, sector);
    auto id = window.be32(end);
    if (!id || *id != fourCC("RaTC"))
        return end;
    auto tag = window.be32(end + 4);
    if (!tag)
        return end;
    uint64_t withTag = end + *tag + kTagHeader;
    return withTag > kLongest ? end + kTagHeader : withTag;
}
