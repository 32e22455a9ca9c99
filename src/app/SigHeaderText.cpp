/*
 * Turns hexadecimal text into a number and tells whether a text holds only hexadecimal or only
 * decimal digits; getHeaderFromString reports no bad characters, so stringIsHex has to be asked
 * separately.
 */
#include "SigHeaderText.h"

#include <algorithm>
#include <cctype>

namespace {

unsigned hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return 0;
}

} // namespace

uint64_t SigHeaderText::getHeaderFromString(std::string_view text)
{
    uint64_t header = 0;
    // For "0a1B" header becomes 10, then 10 * 256 + 27 = 2587.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        header = (header << 8) | (hexDigit(text[i]) << 4) | hexDigit(text[i + 1]);
    return header;
}

bool SigHeaderText::stringIsHex(std::string_view text)
{
    // The cast is needed because isxdigit is undefined for most negative values.
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool SigHeaderText::stringIsNumeric(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
