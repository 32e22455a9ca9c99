/*
 * Opens a device path first and judges it afterwards, by fstat on the descriptor it holds, against
 * a process-wide switch for regular files.
 */
#include "DevicePolicy.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::atomic<bool> gAcceptImageFiles{false};

bool mayRead(const struct stat& st)
{
    // The open follows symbolic links, so this is the target's kind; directories, FIFOs and
    // character devices are refused.
    return S_ISBLK(st.st_mode) || (S_ISREG(st.st_mode) && gAcceptImageFiles.load());
}
} // namespace

int DevicePolicy::openForReading(const std::string& path, struct stat& opened, int& error)
{
    error = 0;
    // A relative path would depend on the working directory, so it is refused before any open.
    if (path.empty() || path[0] != '/') {
        error = EACCES;
        return -1;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::fstat(fd, &opened) != 0) {
        // Saved before close, which may overwrite errno.
        error = errno;
        ::close(fd);
        return -1;
    }
    if (!mayRead(opened)) {
        error = EACCES;
        ::close(fd);
        return -1;
    }
    // Admitted kinds never wait; the flag only had to keep the open itself from waiting.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void DevicePolicy::setAcceptImageFiles(bool accept)
{
    gAcceptImageFiles.store(accept);
}

bool DevicePolicy::acceptImageFiles()
{
    return gAcceptImageFiles.load();
}
