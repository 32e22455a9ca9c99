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

    // Starts commandFor(url) with start. False, with a log line, when nothing started.
    static bool open(const std::string& url);
    // Starts the command detached: its own session, /dev/null for its standard input, output
    // and error (a desktop program's chatter goes nowhere near our terminal or log), no other
    // descriptor inherited; reaped on a thread. The error of posix_spawn, or 0.
    static int start(Command command);
};
