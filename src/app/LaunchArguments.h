#pragma once

// The one command-line rule: a third argument (argv[2]) of exactly "auto" resumes the raw
// search; the first two are not looked at. Read before the toolkit takes its own options.
class LaunchArguments {
public:
    static bool isAutoStart(int argc, const char* const* argv);
};
