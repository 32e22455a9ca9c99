/*
 * Takes an exclusive flock without waiting, in the constructor, and lets closing the descriptor
 * release it; a failure on the way leaves the state Unavailable.
 */
#include "InstanceLock.h"

#include "TrustedFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(const TrustedFolder& folder)
{
    if (!folder.trusted())
        return;
    // Without O_CLOEXEC a program started from here would inherit the descriptor and could keep
    // the lock held after this one ends.
    fd_ = openat(folder.descriptor(), fileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
        state_ = State::Held;
    else if (errno == EWOULDBLOCK)
        state_ = State::Busy;
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0)
        close(fd_);
}
