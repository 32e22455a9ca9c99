/*
 * Makes and deletes the two snapshot files through the descriptor of a folder checked beforehand,
 * so the full paths supply only entry names and log text. Creation succeeds only when both files
 * were made, while deletion ignores failures.
 */
#include "SnapshotPairFiles.h"

#include "AppPaths.h"
#include "Format.h"
#include "Strings.h"
#include "SystemLog.h"
#include "TrustedFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

bool makeIn(const TrustedFolder& folder, const std::string& path)
{
    std::string name = Strings::lastPathComponent(path);
    // O_EXCL refuses an existing name, so an old file or link must go first.
    folder.remove(name.c_str());
    int fd = ::openat(folder.descriptor(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        SystemLog::log(format("Could not make the snapshot file %@ (%s)", path, std::strerror(errno)));
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

bool SnapshotPairFiles::makeEmpty(const AppPaths& paths, const RequestFiles::Rules& rules)
{
    TrustedFolder folder = rules.trustedFolder(paths.snapshotFolder);
    if (!folder.trusted()) {
        SystemLog::log(format("The snapshot folder %@ is not trusted; the search runs without a snapshot",
            paths.snapshotFolder));
        return false;
    }
    // Held in a variable so that the second file is attempted even when the first fails.
    bool data = makeIn(folder, paths.snapshotDataFile());
    return makeIn(folder, paths.snapshotInfoFile()) && data;
}

void SnapshotPairFiles::remove(const AppPaths& paths, const RequestFiles::Rules& rules)
{
    // An untrusted folder needs no test here, as its remove deletes nothing.
    TrustedFolder folder = rules.trustedFolder(paths.snapshotFolder);
    folder.remove(Strings::lastPathComponent(paths.snapshotDataFile()).c_str());
    folder.remove(Strings::lastPathComponent(paths.snapshotInfoFile()).c_str());
}
