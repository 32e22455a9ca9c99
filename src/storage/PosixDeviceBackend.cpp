/*
 * Turns a path into a read handle whose identity is the device, inode and rdev numbers found while
 * opening; a negative descriptor gives null.
 */
#include "PosixDeviceBackend.h"

#include "DevicePolicy.h"
#include "PosixDeviceHandle.h"

#include <sys/stat.h>

std::unique_ptr<DeviceHandle> PosixDeviceBackend::open(const std::string& path, int& error)
{
    struct stat opened {};
    int fd = DevicePolicy::openForReading(path, opened, error);
    if (fd < 0)
        return nullptr;
    return std::make_unique<PosixDeviceHandle>(fd, DeviceIdentity{uint64_t(opened.st_dev), uint64_t(opened.st_ino),
        uint64_t(opened.st_rdev)});
}
