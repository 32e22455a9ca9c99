/*
 * Writes a whole span through one shared loop, which is handed either write or pwrite as a
 * callback.
 */
#include "FileWrites.h"

#include <cerrno>
#include <unistd.h>

namespace {

template <class Write>
bool whole(std::span<const uint8_t> bytes, int& error, Write write)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(bytes.data() + done, bytes.size() - done, done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool FileWrites::writeAll(int fd, std::span<const uint8_t> bytes, int& error)
{
    return whole(bytes, error, [fd](const uint8_t* at, size_t size, size_t) { return ::write(fd, at, size); });
}

bool FileWrites::writeAllAt(int fd, std::span<const uint8_t> bytes, off_t offset, int& error)
{
    // pwrite does not move the position, so the bytes done so far are added to the offset: after
    // 4096 bytes at offset 8192, the next call starts at 12288.
    return whole(bytes, error, [fd, offset](const uint8_t* at, size_t size, size_t done) {
        return ::pwrite(fd, at, size, offset + static_cast<off_t>(done));
    });
}
