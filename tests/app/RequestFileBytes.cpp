/*
 * Converts UTF-8 text to UTF-16 units and writes each as two bytes, so a mark put first as U+FEFF
 * comes out FE FF or FF FE.
 */
#include "RequestFileBytes.h"

#include "Utf16.h"

std::vector<uint8_t> utf16Bytes(const std::string& text, bool littleEndian, bool byteOrderMark)
{
    std::u16string units = Utf16::fromUtf8(text);
    if (byteOrderMark)
        units.insert(units.begin(), u'\uFEFF');
    std::vector<uint8_t> bytes;
    for (char16_t u : units) {
        uint8_t high = static_cast<uint8_t>(u >> 8), low = static_cast<uint8_t>(u & 0xFF);
        bytes.push_back(littleEndian ? low : high);
        bytes.push_back(littleEndian ? high : low);
    }
    return bytes;
}
