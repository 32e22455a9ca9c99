#pragma once

#include "InvokingUser.h"

#include <optional>
#include <string>
#include <vector>

// Opens an address (a file:// or web URL) in the desktop session of the user who started the
// program, never as root: a browser started as root would give that user a root process.
class DesktopOpener {
public:
    struct Command {
        std::string program;                // absolute path that is executed
        std::vector<std::string> arguments; // argv; arguments[0] names the program
        std::vector<std::string> environment;
    };

    // Running as root: setpriv switches to the user's ids and groups and runs xdg-open with a
    // clean environment that names the user's session (display, runtime folder, bus). Not
    // root: xdg-open as ourselves. None when running as root without a known user.
    static std::optional<Command> commandFor(const std::string& url, bool runningAsRoot,
        const std::optional<InvokingUser>& user);

    // Starts the command detached (own session, stdin from /dev/null, no descriptor beyond
    // 0 to 2 inherited) and reaps it on a thread. False, with a log line, when nothing started.
    static bool open(const std::string& url);
};
