#pragma once

#include <string>

// What the command line asks before anything starts: the usage text, the version, or the
// program itself. Only "--help" (or "-h") and "--version" are ours; every other argument is
// left to the start rules (LaunchArguments) and the toolkit.
class CommandLine {
public:
    enum class Request { Run, Help, Version };
    static Request parse(int argc, const char* const* argv);
    static std::string usageText(const std::string& programName);
    static std::string versionText();
    // "0.1.0", from the build.
    static const char* version();
};
