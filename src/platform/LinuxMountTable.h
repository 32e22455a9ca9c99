#pragma once

#include "MountTable.h"

#include <string>
#include <string_view>

// The mount table of <root>/proc/self/mountinfo ("/" on the machine, a fake tree in tests).
class LinuxMountTable : public MountTable {
public:
    explicit LinuxMountTable(std::string root) : root_(std::move(root)) {}

    Mounts mounts() const override;

    // The mounts of a mountinfo text; lines that do not parse are skipped.
    static std::vector<Mount> parse(std::string_view mountinfo);
    // A mountinfo field with its octal escapes ("\040" for a space) resolved.
    static std::string unescape(std::string_view field);

private:
    std::string root_;
};
