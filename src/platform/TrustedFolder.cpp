/*
 * The constructor walks the path with openat, opening each folder relative to the one just checked
 * and then closing that one, so a single descriptor is carried along. A failure turns it into -1,
 * which ends the walk and is kept in fd_; entry then answers false for every name, and contains
 * and remove rely on entry.
 */
#include "TrustedFolder.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// O_NOFOLLOW concerns only the last component of a path; it covers the whole way because each
// folder is opened by a single name.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder opened as fd, when it passes; otherwise fd is closed.
int checked(int fd, const TrustedFolder::FolderCheck& check)
{
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || !check(st))) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool TrustedFolder::ownedAndClosed(const struct stat& folder, uid_t owner)
{
    return (folder.st_uid == 0 || folder.st_uid == owner) && !(folder.st_mode & (S_IWGRP | S_IWOTH));
}

TrustedFolder::TrustedFolder(const std::string& path, uid_t owner, const FolderCheck& check)
{
    if (path.empty() || path[0] != '/')
        return;
    FolderCheck rule = check ? check : [owner](const struct stat& st) { return ownedAndClosed(st, owner); };
    int fd = checked(open("/", kFolderFlags), rule);
    // For "/opt//app/" the names are "opt", "" (skipped) and "app"; start then equals the size and
    // the loop ends.
    for (size_t start = 1; fd >= 0 && start < path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        // The program's own paths have no "..": one that does is refused, not reasoned about.
        int next = name == ".." ? -1 : checked(openat(fd, name.c_str(), kFolderFlags), rule);
        close(fd);
        fd = next;
    }
    fd_ = fd;
}

TrustedFolder::~TrustedFolder()
{
    if (fd_ >= 0)
        close(fd_);
}

bool TrustedFolder::entry(const char* name, struct stat& st) const
{
    return trusted() && fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool TrustedFolder::contains(const char* name) const
{
    struct stat st {};
    return entry(name, st);
}

bool TrustedFolder::remove(const char* name) const
{
    struct stat st {};
    // unlinkat removes a folder only with AT_REMOVEDIR and anything else only without it, so the
    // entry's kind is looked up first.
    return entry(name, st) && unlinkat(fd_, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0;
}
