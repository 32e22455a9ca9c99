#include "MountTable.h"

#include "LinuxMountTable.h"

#include <cerrno>

MountTable::Statistics MountTable::statistics(const std::string& mountPoint) const
{
    Mounts all = mounts();
    Statistics s;
    if (all.status != 0) {
        s.error = all.status;
        return s;
    }
    for (auto it = all.mounts.rbegin(); it != all.mounts.rend(); ++it)
        if (it->mountPoint == mountPoint) {
            s.mountedFrom = it->source;
            s.fileSystemType = it->fileSystemType;
            s.major = it->major;
            s.minor = it->minor;
            return s;
        }
    s.error = ENOENT;
    return s;
}

const MountTable& MountTable::system()
{
    static const LinuxMountTable table("/");
    return table;
}
