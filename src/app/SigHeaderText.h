#pragma once

#include <cstdint>
#include <string_view>

// The texts of the add-file-type form's header and offset fields.
class SigHeaderText {
public:
    // The bytes of a text of 2n hexadecimal digits, pair by pair from the left (the first
    // digit of a pair the high half), as a number whose first byte is the most significant.
    // A character that is no hexadecimal digit counts as 0; an odd last character is
    // ignored; a text shorter than two characters gives 0. Only the last 8 bytes fit.
    static uint64_t getHeaderFromString(std::string_view text);
    // True for an empty text and for one of hexadecimal digits (0-9, a-f, A-F) only.
    static bool stringIsHex(std::string_view text);
    // True for an empty text and for one of decimal digits only.
    static bool stringIsNumeric(std::string_view text);
};
