#pragma once

#include <optional>
#include <string>
#include <vector>

// Started without root rights, the program cannot open a disk. It starts itself again
// through pkexec, which asks for the administrator's password under the program's polkit
// action; without pkexec it says how to start it.
class AdminRestart {
public:
    struct Command {
        std::string program;                // absolute path that is executed
        std::vector<std::string> arguments; // argv; arguments[0] names the program
    };

    // pkexec from the system's own folders only, never found through PATH: it runs as root
    // what it is given.
    static std::optional<std::string> findPkexec();
    // pkexec running the executable by its resolved path (/proc/self/exe, never argv[0],
    // which the caller chooses), so that it matches the installed action's path, and passing
    // the arguments after the program's name on unchanged. None without an absolute path.
    static std::optional<Command> pkexecCommand(
        const std::string& pkexec, const std::string& executable, const std::vector<std::string>& arguments);
    // The message box's title and text when no restart is possible.
    static const char* rightsTitle();
    static std::string rightsText(const std::string& executable);
    // Replaces this process with command; returns only when that fails, with errno set.
    static void exec(const Command& command);
};
