#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of text as UTF-16, big-endian unless littleEndian, with a byte-order mark when asked.
std::vector<uint8_t> utf16Bytes(const std::string& text, bool littleEndian = false, bool byteOrderMark = false);
