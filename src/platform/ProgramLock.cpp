/*
 * Takes and probes an exclusive flock on a file in a checked folder. Constructor and probe open
 * the file in the same way, so both meet on the same lock; the constructor keeps its descriptor,
 * which is the lock, while the probe closes its own at once.
 */
#include "ProgramLock.h"

#include "TrustedFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int openLockFile(const TrustedFolder& folder, const std::string& name)
{
    if (!folder.trusted())
        return -1;
    // O_NONBLOCK keeps the open from waiting on a special file of that name; the fstat below then
    // refuses anything but a regular file.
    int fd = ::openat(folder.descriptor(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool lockWithoutWaiting(int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

ProgramLock::ProgramLock(const TrustedFolder& folder, const std::string& name)
{
    int fd = openLockFile(folder, name);
    if (fd >= 0 && !lockWithoutWaiting(fd)) {
        ::close(fd);
        fd = -1;
    }
    fd_ = fd;
}

ProgramLock::~ProgramLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool ProgramLock::heldElsewhere(const TrustedFolder& folder, const std::string& name)
{
    int fd = openLockFile(folder, name);
    if (fd < 0)
        return false;
    // An flock belongs to the open file description, so this fresh open conflicts even with a lock
    // held by this same process. A lock won here ends with the close.
    bool free = lockWithoutWaiting(fd);
    ::close(fd);
    return !free;
}
