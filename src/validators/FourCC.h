#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

// A four-character code as the big-endian number its bytes make ("RIFF" is 0x52494646),
// so identifiers read from a file compare as plain numbers.
constexpr uint32_t fourCC(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8
        | uint8_t(name[3]);
}

constexpr bool isOneOf(uint32_t code, std::span<const uint32_t> known)
{
    return std::find(known.begin(), known.end(), code) != known.end();
}
