#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a file from the start to its end as fstat gave it when the reader was made, through
// a buffer of its own, never past that end: every length a file states is checked against
// bytesLeft() before anything is allocated or read for it. Does not own the descriptor.
class BoundedFileReader {
public:
    explicit BoundedFileReader(int fd, size_t bufferSize = 1 << 20);

    // Whether fstat showed a regular file and no read has failed since.
    bool ok() const { return ok_; }
    uint64_t size() const { return size_; }
    uint64_t position() const { return position_; }
    uint64_t bytesLeft() const { return size_ - position_; }

    // Exactly count bytes into out, or false: they run past the end (nothing is read), or a
    // read failed or came short (nothing more can be read then). error() tells which.
    bool read(void* out, size_t count);
    bool readBE32(uint32_t& value);
    // count bytes appended to out, allocated only once they are known to lie in the file.
    bool readBytes(size_t count, std::vector<uint8_t>& out);
    bool seek(uint64_t position);
    const std::string& error() const { return error_; }

private:
    bool fill();

    int fd_;
    bool ok_ = false;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    std::vector<uint8_t> buffer_;
    uint64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
    std::string error_;
};
