#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

// The benchmarks' disk images of random bytes: written with one seed, so every run carves
// the same image, and dropped from the page cache so that a pass reads the disk.
namespace RandomImageFile {

inline uint64_t nextRandom(uint64_t& state)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// bytes of random words at the start of fd; false when a write failed.
inline bool write(int fd, uint64_t bytes)
{
    std::vector<uint64_t> chunk((4 << 20) / 8);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (uint64_t at = 0; at < bytes; at += chunk.size() * 8) {
        for (auto& word : chunk)
            word = nextRandom(state);
        if (::pwrite(fd, chunk.data(), chunk.size() * 8, off_t(at)) != ssize_t(chunk.size() * 8))
            return false;
    }
    return true;
}

inline void dropFromPageCache(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

} // namespace RandomImageFile
