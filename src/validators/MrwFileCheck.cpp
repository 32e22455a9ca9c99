/*
 * Recognises an MRW file by its four magic bytes and computes its length instead of searching for
 * an end. The sizing walks the named blocks to "PRD", takes the image dimensions and storage kind
 * from it, and adds the pixel data to the image's start.
 */
#include "MrwFileCheck.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "ReadWindow.h"
#include "ScanContext.h"

namespace {

constexpr uint32_t kMagic = 0x004D524D; // "\0MRM"
constexpr uint64_t kDataOffsetCap = 0x3200000;
constexpr int kMostBlocks = 5;
constexpr uint64_t kLengthCap = 0x9600000;
constexpr uint64_t kLeastLength = 100;
constexpr uint64_t kSlack = 512;
constexpr uint8_t kPacked12Bit = 'Y';
constexpr uint8_t kUnpacked = 'R';

} // namespace

MrwFileCheck::MrwFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context)
{
}

bool MrwFileCheck::isFile(FileHeader header, uint64_t)
{
    return ByteView(header).be32(0) == kMagic;
}

uint64_t MrwFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    ReadWindow window(readDiskFromMrwFileCheck, mountPath, context_, sector);
    auto data = window.be32(4);
    if (!data || *data > kDataOffsetCap)
        return 0;
    // Blocks start after the 8-byte file header. Each has a 4-byte name and a 4-byte length that
    // leaves out these 8 bytes, so a length of 100 moves the walk by 108.
    uint64_t block = 8;
    std::optional<uint64_t> prd;
    for (int k = 0; k < kMostBlocks && !prd; ++k) {
        if (bCancelScanning)
            return 0;
        auto name = window.bytes(block, 4);
        auto length = window.be32(block + 4);
        if (!name || !length)
            return 0;
        if (ByteView(*name).matches(1, "PRD"))
            prd = block;
        else
            block += 8 + uint64_t(*length);
    }
    if (!prd)
        return 0;
    auto height = window.be16(*prd + 16);
    auto width = window.be16(*prd + 18);
    auto storage = window.u8(*prd + 26);
    if (!height || !width || !storage)
        return 0;
    uint64_t pixels = uint64_t(*height) * *width;
    uint64_t imageStart = uint64_t(*data) + 8;
    // 3000 x 2000 pixels take 9,000,000 bytes packed at 12 bits and 12,000,000 at two bytes each.
    // Another storage code gives 0, which the lower bound below rejects.
    uint64_t size = *storage == kPacked12Bit ? imageStart + pixels * 3 / 2
        : *storage == kUnpacked              ? imageStart + pixels * 2
                                             : 0;
    return size >= kLeastLength && size <= kLengthCap ? size + kSlack : 0;
}
