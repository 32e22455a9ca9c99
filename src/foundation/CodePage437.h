#pragma once

#include <cstdint>
#include <span>
#include <string>

// The original PC character set, in which FAT short names are commonly written: bytes 0x00 to
// 0x7F are ASCII, the upper half the accented letters, box drawing and symbols of that set.
class CodePage437 {
public:
    // One UTF-16 unit per byte; every byte decodes.
    static std::u16string toUtf16(std::span<const uint8_t> bytes);
};
