/*
 * Works out the install layout from the path of the running executable and composes the other
 * paths from it as text, without checking that they exist. A path that doesn't fit leaves the
 * folders empty, and the methods that build full paths then return an empty string instead of one
 * rooted at "/".
 */
#include "AppPaths.h"

#include "SnapshotPlace.h"
#include "Strings.h"

#include <climits>
#include <unistd.h>

AppPaths AppPaths::fromExecutable(const std::string& executablePath)
{
    AppPaths paths;
    // For /opt/x/file-recovery/bin/file-recovery, bin is /opt/x/file-recovery/bin, program is
    // /opt/x/file-recovery and the application folder becomes /opt/x.
    std::string bin = Strings::stringByDeletingLastPathComponent(executablePath);
    std::string program = Strings::stringByDeletingLastPathComponent(bin);
    // An executable at /bin/tool gives "/" for program, which has no folder above it to hold both
    // programs.
    if (bin.empty() || program.empty() || bin == "/" || program == "/")
        return paths;
    paths.executableFolder = bin;
    paths.resourcesFolder = Strings::stringByAppendingPathComponent(program, "resources");
    paths.applicationFolder = Strings::stringByDeletingLastPathComponent(program);
    paths.snapshotFolder = bin;
    return paths;
}

AppPaths AppPaths::current()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length. An
    // error or an empty result gives empty paths.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return fromExecutable(std::string(buffer, static_cast<size_t>(n)));
}

std::string AppPaths::snapshotDataFile() const
{
    return snapshotFolder.empty() ? std::string()
                                  : Strings::stringByAppendingPathComponent(snapshotFolder, SnapshotPlace::dataFileName);
}

std::string AppPaths::snapshotInfoFile() const
{
    return snapshotFolder.empty() ? std::string()
                                  : Strings::stringByAppendingPathComponent(snapshotFolder, SnapshotPlace::infoFileName);
}

std::string AppPaths::mainProgramName(int part)
{
    switch (part) {
    case 1: return "file-recovery-files";
    case 2: return "file-recovery-photos";
    case 3: return "file-recovery-partitions";
    default: return "file-recovery";
    }
}

// Built from the application folder, not executableFolder, so the launcher, which runs from its
// own bin/, also arrives at the main program's.
std::string AppPaths::mainExecutableFolder() const
{
    return applicationFolder.empty() ? std::string() : applicationFolder + "/file-recovery/bin";
}

std::string AppPaths::mainExecutable(int part) const
{
    return applicationFolder.empty() ? std::string() : mainExecutableFolder() + "/" + mainProgramName(part);
}

std::string AppPaths::launcherExecutable(int part) const
{
    return applicationFolder.empty() ? std::string()
                                     : applicationFolder + "/file-recovery-helper/bin/" + mainProgramName(part) + "-helper";
}

// The launcher tests this lock to learn whether the main program runs, so both programs must
// derive the name from the same part.
std::string AppPaths::mainLockName(int part)
{
    return mainProgramName(part) + ".lock";
}

std::string AppPaths::launcherLockName(int part)
{
    return mainProgramName(part) + "-helper.lock";
}
