/*
 * Turns a block of raw bytes into printable ASCII.
 */
#include "PreviewText.h"

#include <algorithm>

std::string PreviewText::printable(std::span<const uint8_t> block, uint64_t fileSize)
{
    if (block.empty())
        return {};
    // The empty check above keeps size() - 1 from wrapping; 4096 bytes give at most 4095
    // characters.
    const size_t length = size_t(std::min<uint64_t>(fileSize, block.size() - 1));
    std::string text(length, '.');
    for (size_t i = 0; i < length; ++i)
        if (block[i] >= 32 && block[i] <= 126)
            text[i] = char(block[i]);
    return text;
}
