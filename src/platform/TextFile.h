#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Reads small system files (sysfs attributes, the udev database, mountinfo). Files under
// /proc and /sys report no size, so they are read until their end, up to a cap.
class TextFile {
public:
    // The file's text, at most maxBytes of it; nullopt (errno set) when it cannot be opened or read.
    // A text cut at the cap ends after its last whole line, so no half line is parsed.
    static std::optional<std::string> read(const std::string& path, size_t maxBytes);
    // The first line of a sysfs attribute without surrounding white space ("" when absent).
    static std::string attribute(const std::string& path);
};
