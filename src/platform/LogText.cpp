/*
 * Walks the text one UTF-8 character at a time and copies, names or hex-escapes each; a byte that
 * starts no valid character is taken alone, so the walk always moves on.
 */
#include "LogText.h"

#include "Utf16.h"

#include <cstdint>
#include <cstdio>

namespace {

void hex(std::string& out, std::string_view bytes)
{
    for (char byte : bytes) {
        // Room for four characters and the closing null, as in \x0A.
        char text[5];
        // The cast keeps a byte such as 0x9B from being widened as a negative char and printed as
        // FFFFFF9B.
        std::snprintf(text, sizeof text, "\\x%02X", static_cast<uint8_t>(byte));
        out += text;
    }
}

} // namespace

std::string LogText::escaped(std::string_view outside)
{
    std::string out;
    out.reserve(outside.size());
    for (size_t at = 0; at < outside.size();) {
        size_t length = Utf16::utf8CharacterLength(outside, at);
        std::string_view character = outside.substr(at, length ? length : 1);
        at += character.size();
        auto lead = static_cast<uint8_t>(character[0]);
        if (character == "\\")
            out += "\\\\";
        else if (character == "\n")
            out += "\\n";
        else if (character == "\r")
            out += "\\r";
        else if (character == "\t")
            out += "\\t";
        // No UTF-8, C0 and DEL, and C1 (U+0080 to U+009F, C2 80 to C2 9F).
        else if (length == 0 || lead < 0x20 || lead == 0x7F
            || (lead == 0xC2 && static_cast<uint8_t>(character[1]) < 0xA0))
            hex(out, character);
        else
            out += character;
    }
    return out;
}
