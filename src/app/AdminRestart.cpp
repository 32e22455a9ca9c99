/*
 * Turns a start without root rights into a restart through pkexec: findPkexec yields the path,
 * pkexecCommand checks it and builds the argument list, and exec hands that Command to the kernel.
 * The two text functions serve the case where no pkexec was found.
 */
#include "AdminRestart.h"

#include <unistd.h>

std::optional<std::string> AdminRestart::findPkexec()
{
    for (const char* path : {"/usr/bin/pkexec", "/bin/pkexec"})
        if (access(path, X_OK) == 0)
            return std::string(path);
    return std::nullopt;
}

std::optional<AdminRestart::Command> AdminRestart::pkexecCommand(
    const std::string& pkexec, const std::string& executable, const std::vector<std::string>& arguments)
{
    if (pkexec.empty() || pkexec[0] != '/' || executable.empty() || executable[0] != '/')
        return std::nullopt;
    // With executable /opt/vyn and arguments {"auto"}, the argv becomes pkexec, /opt/vyn, auto.
    Command command{pkexec, {"pkexec", executable}};
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    return command;
}

const char* AdminRestart::rightsTitle()
{
    return "Administrator Rights Needed";
}

std::string AdminRestart::rightsText(const std::string& executable)
{
    return "Reading disks needs administrator rights, and the program was started without them.\n\n"
        "With pkexec installed (Debian package pkexec) the program asks for the administrator's "
        "password itself. Otherwise start it from a terminal as root:\n\n    sudo " + executable;
}

void AdminRestart::exec(const Command& command)
{
    // These pointers borrow the strings of command, so it must stay unchanged until execv, which
    // needs the closing null.
    std::vector<char*> argv;
    for (const std::string& a : command.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(command.program.c_str(), argv.data());
}
