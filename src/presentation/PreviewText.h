#pragma once

#include <cstdint>
#include <span>
#include <string>

// The text preview of a file's first block: every byte below 32 or above 126 shown as ".".
// The text ends at the file's size or before the block's last byte, whichever comes first,
// so a block shows at most its size less one character. Pure; any thread.
class PreviewText {
public:
    static std::string printable(std::span<const uint8_t> block, uint64_t fileSize);
};
