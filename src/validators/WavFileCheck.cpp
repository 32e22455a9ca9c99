#include "WavFileCheck.h"

#include "ByteView.h"

namespace {

constexpr uint32_t kSmallestRiffSize = 4096;
constexpr uint32_t kLargestRiffSize = 0xFFFFFFF0;

} // namespace

bool WavFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    return bytes.matches(0, "RIFF") && bytes.matches(8, "WAVE");
}

// The RIFF size counts what follows its own field.
uint64_t WavFileCheck::fileSizeCalculation(FileHeader header, uint64_t)
{
    uint32_t size = ByteView(header).le32(4);
    return size >= kSmallestRiffSize && size <= kLargestRiffSize ? uint64_t(size) + 8 : 0;
}
