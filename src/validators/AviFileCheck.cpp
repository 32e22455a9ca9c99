#include "AviFileCheck.h"

#include "ByteView.h"

namespace {

constexpr uint32_t kSmallestRiffSize = 10240;
constexpr uint32_t kLargestRiffSize = 0xFFFFFFF0;

} // namespace

bool AviFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    return bytes.matches(0, "RIFF") && bytes.matches(8, "AVI LIST");
}

// The RIFF size counts what follows its own field.
uint64_t AviFileCheck::fileSizeCalculation(FileHeader header, uint64_t)
{
    uint32_t size = ByteView(header).le32(4);
    return size >= kSmallestRiffSize && size <= kLargestRiffSize ? uint64_t(size) + 8 : 0;
}
