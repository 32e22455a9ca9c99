#include "AppPaths.h"

#include "SnapshotPlace.h"
#include "Strings.h"

#include <climits>
#include <unistd.h>

AppPaths AppPaths::fromExecutable(const std::string& executablePath)
{
    AppPaths paths;
    std::string bin = Strings::stringByDeletingLastPathComponent(executablePath);
    std::string program = Strings::stringByDeletingLastPathComponent(bin);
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
