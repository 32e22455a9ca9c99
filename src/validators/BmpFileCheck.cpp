/*
 * Tests the signature and the four zero reserved bytes, then takes the little-endian size field,
 * answering 0 outside 50 bytes to 100 MiB.
 */
#include "BmpFileCheck.h"

#include "ByteView.h"

namespace {

constexpr uint32_t kSmallest = 50;
constexpr uint32_t kLargest = 104857600;

} // namespace

bool BmpFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    return bytes.matches(0, "BM") && bytes.be32(6) == 0;
}

uint64_t BmpFileCheck::fileSizeCalculation(FileHeader header, uint64_t)
{
    uint32_t size = ByteView(header).le32(2);
    return size >= kSmallest && size <= kLargest ? size : 0;
}
