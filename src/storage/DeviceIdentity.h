#pragma once

#include <cstdint>

// Which device an opened descriptor reads: the file system and inode of the name that was
// opened and, for a device node, the device it stands for. Two opens of one name that give
// different identities read different devices.
struct DeviceIdentity {
    uint64_t device = 0; // st_dev
    uint64_t inode = 0;  // st_ino
    uint64_t rdev = 0;   // st_rdev
    bool operator==(const DeviceIdentity&) const = default;
};
