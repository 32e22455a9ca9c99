/*
 * Path and text helpers that work on bytes and leave their arguments unchanged. The path functions
 * first drop trailing slashes through one shared helper, so "/a/b/" and "/a/b" are treated alike.
 * pathExtension builds on lastPathComponent, which keeps dots in directory names out of its
 * search.
 */
#include "Strings.h"

namespace {

std::string_view withoutTrailingSlashes(std::string_view path)
{
    size_t end = path.find_last_not_of('/');
    // Nothing but slashes: one is kept so that "//" stays the root, while an empty path stays
    // empty.
    if (end == std::string_view::npos)
        return path.empty() ? path : path.substr(0, 1);
    return path.substr(0, end + 1);
}

} // namespace

bool Strings::hasPrefix(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

bool Strings::hasSuffix(std::string_view s, std::string_view suffix)
{
    // The size test comes first because the subtraction would wrap for a longer suffix.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string Strings::lastPathComponent(std::string_view path)
{
    path = withoutTrailingSlashes(path);
    if (path == "/")
        return "/";
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Strings::stringByDeletingLastPathComponent(std::string_view path)
{
    path = withoutTrailingSlashes(path);
    if (path == "/")
        return "/";
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // The slash is kept in the cut so that "/a" leaves "/"; the helper then removes it elsewhere,
    // also when doubled: "/a//b" gives "/a".
    return std::string(withoutTrailingSlashes(path.substr(0, slash + 1)));
}

std::string Strings::stringByAppendingPathComponent(std::string_view path, std::string_view component)
{
    // Leading slashes go, trailing ones stay: "/a" and "//b/" give "/a/b/".
    size_t start = component.find_first_not_of('/');
    component = start == std::string_view::npos ? std::string_view() : component.substr(start);
    path = withoutTrailingSlashes(path);
    if (path.empty())
        return std::string(component);
    if (component.empty())
        return std::string(path);
    std::string out(path);
    // The root already ends in the separator.
    if (out != "/")
        out += '/';
    return out.append(component);
}

std::string Strings::pathExtension(std::string_view path)
{
    std::string name = lastPathComponent(path);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

std::string Strings::lowercase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Strings::trim(std::string_view s)
{
    constexpr std::string_view space = " \t\n\v\f\r";
    size_t start = s.find_first_not_of(space);
    if (start == std::string_view::npos)
        return {};
    size_t end = s.find_last_not_of(space);
    return std::string(s.substr(start, end - start + 1));
}
