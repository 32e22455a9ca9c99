#pragma once

#include "DesktopOpener.h"
#include "TrustedFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

// Starts one of our own programs as root, detached: the main program its launcher, the
// launcher the main program after a crash. Only a program that no one but root could have
// put or changed is started, with no more of our environment than a window needs.
class ProgramStart {
public:
    static constexpr const char* kPkexec = "/usr/bin/pkexec";

    // DISPLAY, XAUTHORITY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, LANG and the invoking user's ids
    // (PKEXEC_UID, SUDO_UID, SUDO_GID) from env, and a fixed PATH.
    static std::vector<std::string> guiEnvironment(char* const* env);
    // A regular file, no link, executable, owned by owner (root outside tests) and not
    // writable by group or others, in a folder that TrustedFolder accepts.
    static bool trustedProgram(const std::string& path, uid_t owner, const TrustedFolder::FolderCheck& check = {});
    // As root the program itself; otherwise pkexec with its absolute path, which asks for
    // the administrator's password.
    static DesktopOpener::Command commandFor(const std::string& path, const std::vector<std::string>& arguments,
        bool runningAsRoot, char* const* env);
    // Checks the program and starts it. -1 when it is not trusted, else posix_spawn's error
    // or 0. The check, when given, decides for the folders on the way (tests).
    static int start(const std::string& path, const std::vector<std::string>& arguments,
        const TrustedFolder::FolderCheck& check = {});
};
