/*
 * Answers the two informational options from the raw argument vector and supplies their texts,
 * without changing any state.
 */
#include "CommandLine.h"

#include <cstring>

#ifndef VYN_VERSION
#error "the build defines VYN_VERSION"
#endif

CommandLine::Request CommandLine::parse(int argc, const char* const* argv)
{
    // Starts after the program's name and stops at the first known option: "--version --help"
    // gives Version, while "auto" alone gives Run. A null vector also gives Run.
    for (int i = 1; argv && i < argc; ++i) {
        if (!argv[i])
            continue;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Request::Help;
        if (std::strcmp(argv[i], "--version") == 0)
            return Request::Version;
    }
    return Request::Run;
}

std::string CommandLine::usageText(const std::string& programName)
{
    return "Usage: " + programName + " [--help | --version]\n"
        "\n"
        "Recovers deleted and lost files, photos and volumes from disks and disk images.\n"
        "It only reads the disks it recovers from. Reading disks needs administrator rights:\n"
        "started without them, it asks for them through pkexec.\n"
        "\n"
        "  -h, --help  show this text and exit\n"
        "  --version   show the version and exit\n";
}

std::string CommandLine::versionText()
{
    return std::string("Vyn Software File Recovery ") + version() + "\n";
}

const char* CommandLine::version()
{
    // The macro has to expand to a string literal, which lives as long as the program.
    return VYN_VERSION;
}
