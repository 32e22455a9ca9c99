/*
 * Picks the folder for the snapshot files: the program's own when it passes the check, else a
 * private one under the state parent, created on demand.
 */
#include "SnapshotPlace.h"

#include "Strings.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SnapshotPlace::Rules SnapshotPlace::Rules::forThisProcess()
{
    Rules rules;
    rules.owner = geteuid();
    return rules;
}

std::string SnapshotPlace::folder(const std::string& executableFolder, const Rules& rules)
{
    if (!executableFolder.empty() && TrustedFolder(executableFolder, rules.owner, rules.folderCheck).trusted())
        return executableFolder;
    TrustedFolder parent(rules.stateParent, rules.owner, rules.folderCheck);
    if (!parent.trusted())
        return {};
    // A folder that already exists is accepted at this point because the checks below judge it,
    // whoever made it.
    if (mkdirat(parent.descriptor(), stateFolderName, 0700) != 0 && errno != EEXIST)
        return {};
    // Owner and mode are read through this descriptor, so they describe the very folder that was
    // opened.
    int fd = openat(parent.descriptor(), stateFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    // The mask includes the special bits, so 01700 is refused just as 0750 is.
    bool closed = fstat(fd, &st) == 0 && st.st_uid == rules.owner && (st.st_mode & 07777) == 0700;
    close(fd);
    return closed ? Strings::stringByAppendingPathComponent(rules.stateParent, stateFolderName) : std::string();
}
