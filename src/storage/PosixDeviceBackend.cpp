#include "PosixDeviceBackend.h"

#include "DevicePolicy.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

DeviceReadOutcome PosixDeviceBackend::read(const std::string& path, uint64_t offset, std::span<uint8_t> into)
{
    DeviceReadOutcome out;
    if (!DevicePolicy::mayRead(path)) {
        out.error = EACCES;
        return out;
    }
    if (offset > static_cast<uint64_t>(INT64_MAX) - into.size()) {
        out.error = EINVAL;
        return out;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    out.opened = true;
    out.ok = true;
    while (out.bytesRead < into.size()) {
        ssize_t n = ::pread(fd, into.data() + out.bytesRead, into.size() - out.bytesRead,
            static_cast<off_t>(offset + out.bytesRead));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.ok = false;
            out.error = errno;
            break;
        }
        if (n == 0)
            break;
        out.bytesRead += static_cast<uint64_t>(n);
    }
    ::close(fd);
    return out;
}
