/*
 * Reads a device at given offsets through a descriptor the handle owns, continuing short reads
 * until the span is full.
 */
#include "PosixDeviceHandle.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

PosixDeviceHandle::~PosixDeviceHandle()
{
    ::close(fd_);
}

DeviceReadOutcome PosixDeviceHandle::read(uint64_t offset, std::span<uint8_t> into)
{
    DeviceReadOutcome out;
    out.opened = true;
    // Written as a subtraction because offset plus size could wrap; within this bound the casts to
    // off_t stay non-negative.
    if (offset > static_cast<uint64_t>(INT64_MAX) - into.size()) {
        out.error = EINVAL;
        return out;
    }
    out.ok = true;
    while (out.bytesRead < into.size()) {
        ssize_t n = ::pread(fd_, into.data() + out.bytesRead, into.size() - out.bytesRead,
            static_cast<off_t>(offset + out.bytesRead));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.ok = false;
            out.error = errno;
            break;
        }
        // The end of the device is no error: ok stays true and bytesRead shows the shortfall.
        if (n == 0)
            break;
        out.bytesRead += static_cast<uint64_t>(n);
    }
    return out;
}

void PosixDeviceHandle::adviseSequential()
{
    // Only a hint: a device that refuses it is read the same, with less read-ahead.
    (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}
