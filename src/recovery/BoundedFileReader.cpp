/*
 * Serves reads from one buffer that is refilled with pread at the reader's own position, so the
 * descriptor's file offset is neither used nor moved. The other reads go through read, which calls
 * fill whenever the position leaves the buffered range. A failed fstat or refill clears ok_ for
 * good, while a request past the end only sets the error and leaves the reader usable.
 */
#include "BoundedFileReader.h"

#include "ByteReaders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// The minimum keeps a buffer size of zero from giving refills that bring in nothing.
BoundedFileReader::BoundedFileReader(int fd, size_t bufferSize) : fd_(fd), buffer_(std::max<size_t>(bufferSize, 4096))
{
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error_ = std::strerror(errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        error_ = "not a regular file";
        return;
    }
    size_ = static_cast<uint64_t>(st.st_size);
    ok_ = true;
}

bool BoundedFileReader::fill()
{
    bufferStart_ = position_;
    bufferLength_ = 0;
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), bytesLeft()));
    // pread may return fewer bytes than asked, so it is repeated until the buffer holds what was
    // wanted.
    while (bufferLength_ < wanted) {
        ssize_t n = pread(fd_, buffer_.data() + bufferLength_, wanted - bufferLength_,
            static_cast<off_t>(bufferStart_ + bufferLength_));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes here mean that the file has become shorter than the size taken at
        // construction.
        if (n <= 0) {
            error_ = n < 0 ? std::string(std::strerror(errno)) : "the file ended before its size";
            bufferLength_ = 0;
            ok_ = false;
            return false;
        }
        bufferLength_ += static_cast<size_t>(n);
    }
    return true;
}

bool BoundedFileReader::read(void* out, size_t count)
{
    if (!ok_)
        return false;
    if (count > bytesLeft()) {
        error_ = "the file ends before the " + std::to_string(count) + " bytes at offset " + std::to_string(position_);
        return false;
    }
    auto* to = static_cast<uint8_t*>(out);
    while (count > 0) {
        // With a 4096-byte buffer filled from offset 0, reading 10 bytes at 4090 copies 6, refills
        // from 4096 and copies the other 4.
        if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferLength_) {
            if (!fill())
                return false;
        }
        size_t at = static_cast<size_t>(position_ - bufferStart_);
        size_t n = std::min(count, bufferLength_ - at);
        std::memcpy(to, buffer_.data() + at, n);
        to += n;
        count -= n;
        position_ += n;
    }
    return true;
}

bool BoundedFileReader::readBE32(uint32_t& value)
{
    uint8_t b[4];
    if (!read(b, 4))
        return false;
    value = ::readBE32(b);
    return true;
}

bool BoundedFileReader::readBytes(size_t count, std::vector<uint8_t>& out)
{
    // Checked before the resize, so an absurd length taken from the file allocates nothing.
    if (ok_ && count > bytesLeft()) {
        error_ = "the file ends before the " + std::to_string(count) + " bytes at offset " + std::to_string(position_);
        return false;
    }
    size_t at = out.size();
    out.resize(at + count);
    if (read(out.data() + at, count))
        return true;
    out.resize(at);
    return false;
}

bool BoundedFileReader::seek(uint64_t position)
{
    // The end itself is a valid position. The buffer is kept, so a seek within it costs no new
    // read.
    if (!ok_ || position > size_) {
        error_ = "offset " + std::to_string(position) + " lies past the end of the file";
        return false;
    }
    position_ = position;
    return true;
}
