/*
 * Checks a program file, then starts it through DesktopOpener, directly when already root and
 * through pkexec otherwise. start() runs the check before anything is built, and commandFor() puts
 * together the argument list and the reduced environment. A refusal and a failed start are both
 * logged, and the return value tells them apart.
 */
#include "ProgramStart.h"

#include "Format.h"
#include "Strings.h"
#include "SystemLog.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const kPassedOn[] = {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "LANG", "PKEXEC_UID",
    "SUDO_UID", "SUDO_GID"};

} // namespace

std::vector<std::string> ProgramStart::guiEnvironment(char* const* env)
{
    // The caller's own PATH is not among the names passed on, so this fixed one is the only PATH
    // the program gets.
    std::vector<std::string> out = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    for (char* const* e = env; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq)
            continue;
        // The whole name is compared, so LANGUAGE=de does not slip through as LANG.
        std::string name(*e, size_t(eq - *e));
        for (const char* passed : kPassedOn)
            if (name == passed)
                out.emplace_back(*e);
    }
    return out;
}

bool ProgramStart::trustedProgram(const std::string& path, uid_t owner, const TrustedFolder::FolderCheck& check)
{
    TrustedFolder folder(Strings::stringByDeletingLastPathComponent(path), owner, check);
    struct stat st {};
    std::string name = Strings::lastPathComponent(path);
    // Of the mode bits, 0755 passes, 0775 fails for its group write bit and 0644 for the missing
    // owner execute bit.
    return folder.entry(name.c_str(), st) && S_ISREG(st.st_mode) && st.st_uid == owner &&
        !(st.st_mode & (S_IWGRP | S_IWOTH)) && (st.st_mode & S_IXUSR);
}

DesktopOpener::Command ProgramStart::commandFor(const std::string& path, const std::vector<std::string>& arguments,
    bool runningAsRoot, char* const* env)
{
    DesktopOpener::Command command;
    command.environment = guiEnvironment(env);
    if (runningAsRoot) {
        command.program = path;
        command.arguments.push_back(path);
    } else {
        command.program = kPkexec;
        // The first item is argv[0]; pkexec takes the next as the program to run, so the caller's
        // arguments must come after the path.
        command.arguments = {"pkexec", path};
    }
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    return command;
}

int ProgramStart::start(const std::string& path, const std::vector<std::string>& arguments,
    const TrustedFolder::FolderCheck& check)
{
    const bool root = geteuid() == 0;
    // A relative path would depend on the current folder, so only an absolute one goes on to the
    // file check.
    if (path.empty() || path[0] != '/' || !trustedProgram(path, root ? 0 : geteuid(), check)) {
        SystemLog::log(format("Not starting %@: it is not a program only root could have put there", path));
        return -1;
    }
    int error = DesktopOpener::start(commandFor(path, arguments, root, environ));
    if (error != 0)
        SystemLog::log(format("Could not start %@, error: %d", path, error));
    return error;
}
