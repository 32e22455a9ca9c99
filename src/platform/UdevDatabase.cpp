/*
 * Turns a device's udev record into a map of its properties, and resolves the escapes in encoded
 * values. properties walks the text with string views and copies only the keys and values it
 * keeps; decoded is a separate step the caller applies to the values that need it.
 */
#include "UdevDatabase.h"

#include "TextFile.h"

#include <string_view>

namespace {
// A record holds a few dozen lines; anything far larger is not one.
constexpr size_t kMaxRecordBytes = 64 * 1024;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::map<std::string, std::string> UdevDatabase::properties(uint32_t major, uint32_t minor) const
{
    std::map<std::string, std::string> result;
    auto text = TextFile::read(root_ + "/run/udev/data/b" + std::to_string(major) + ":" + std::to_string(minor),
        kMaxRecordBytes);
    if (!text)
        return result;
    std::string_view rest(*text);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.size() < 2 || line.substr(0, 2) != "E:")
            continue;
        line.remove_prefix(2);
        size_t eq = line.find('=');
        // The first "=" divides the line, so a value may contain more of them: "E:A=b=c" gives A
        // the value "b=c". Lines with no "=" or an empty key are dropped.
        if (eq == std::string_view::npos || eq == 0)
            continue;
        // emplace does not overwrite, so the first of two lines with the same key wins.
        result.emplace(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
    return result;
}

std::string UdevDatabase::decoded(const std::string& encoded)
{
    std::string out;
    out.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i) {
        // All four characters must be present. "a\x20b" becomes "a b" (2 * 16 + 0 = 32), while a
        // truncated "\x2" or one with a non-hex digit is copied unchanged.
        if (encoded[i] == '\\' && i + 3 < encoded.size() && encoded[i + 1] == 'x') {
            int hi = hexDigit(encoded[i + 2]), lo = hexDigit(encoded[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 3;
                continue;
            }
        }
        out.push_back(encoded[i]);
    }
    return out;
}
