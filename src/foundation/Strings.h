#pragma once

#include <string>
#include <string_view>

// Small text helpers on UTF-8 strings. Paths use '/' and tolerate trailing slashes; a
// path of only slashes is the root "/".
class Strings {
public:
    static bool hasPrefix(std::string_view s, std::string_view prefix);
    static bool hasSuffix(std::string_view s, std::string_view suffix);

    // "/a/b.txt" → "b.txt", "/a/b/" → "b", "/" → "/", "" → "".
    static std::string lastPathComponent(std::string_view path);
    // "/a/b.txt" → "/a", "/a" → "/", "b.txt" → "", "/" → "/".
    static std::string stringByDeletingLastPathComponent(std::string_view path);
    // Joins with exactly one '/': ("/a/", "/b") → "/a/b", ("", "b") → "b".
    static std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);
    // The text after the last '.' of the last component, without the dot; "" when there
    // is none or the only dot leads the name (".profile").
    static std::string pathExtension(std::string_view path);

    // Only A–Z change; other bytes, UTF-8 sequences included, are kept.
    static std::string lowercase(std::string_view s);
    // Without leading and trailing ASCII white space (space, \t \n \v \f \r).
    static std::string trim(std::string_view s);
};
