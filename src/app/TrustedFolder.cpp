/*
 * Checks a folder through its opened descriptor and keeps that descriptor for later lookups and
 * deletions by name. A failed check leaves fd_ at -1.
 */
#include "TrustedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TrustedFolder::TrustedFolder(const std::string& path, uid_t rootUid)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    // Mode 0755 passes, 0775 does not.
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != rootUid || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        close(fd);
        return;
    }
    fd_ = fd;
}

TrustedFolder::~TrustedFolder()
{
    if (fd_ >= 0)
        close(fd_);
}

bool TrustedFolder::contains(const char* name) const
{
    struct stat st {};
    return trusted() && fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool TrustedFolder::remove(const char* name) const
{
    // With flags 0 unlinkat refuses to delete a directory.
    return trusted() && unlinkat(fd_, name, 0) == 0;
}
