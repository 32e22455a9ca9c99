#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

// What the benchmarks that time a scan of a built image share.
namespace bench {

inline double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A new file for an image, in VYN_BENCH_DIR or else the temporary folder, named after
// prefix and bytes long (sparse); the caller removes it.
inline std::string newImageFile(const std::string& prefix, uint64_t bytes = 0)
{
    const char* dir = std::getenv("VYN_BENCH_DIR");
    std::filesystem::path folder = dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
    std::string pattern = (folder / (prefix + "-XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    const bool sized = fd >= 0 && (bytes == 0 || ::ftruncate(fd, off_t(bytes)) == 0);
    if (fd >= 0)
        ::close(fd);
    if (!sized)
        throw std::runtime_error("cannot make the benchmark image");
    return pattern;
}

} // namespace bench
