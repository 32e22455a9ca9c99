#pragma once

#include <cstdint>
#include <span>
#include <sys/types.h>

// Whole writes to a file descriptor: every byte written or an error, going on after short and
// interrupted writes. A write that writes nothing counts as ENOSPC.
class FileWrites {
public:
    // At the descriptor's position. False with error set to the errno of the failure.
    static bool writeAll(int fd, std::span<const uint8_t> bytes, int& error);
    // At offset, leaving the descriptor's position alone.
    static bool writeAllAt(int fd, std::span<const uint8_t> bytes, off_t offset, int& error);
};
