#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Whole writes to a descriptor, over short writes and interruptions.
class DescriptorWrites {
public:
    // false when a write failed or wrote nothing (errno tells why, ENOSPC for nothing).
    static bool writeAll(int fd, const uint8_t* bytes, size_t length);
    static bool writeAll(int fd, const std::vector<uint8_t>& bytes) { return writeAll(fd, bytes.data(), bytes.size()); }
};
