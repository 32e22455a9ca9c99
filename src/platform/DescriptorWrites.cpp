/*
 * Repeats write until the whole buffer is out, moving past what each call accepted, so an empty
 * buffer succeeds without a call.
 */
#include "DescriptorWrites.h"

#include <cerrno>
#include <unistd.h>

bool DescriptorWrites::writeAll(int fd, const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += n;
        length -= size_t(n);
    }
    return true;
}
