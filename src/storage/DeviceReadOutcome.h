#pragma once

#include <cstdint>

// What one attempt to read bytes from a device gave.
struct DeviceReadOutcome {
    bool opened = false;
    bool ok = false;    // opened and read without an error
    int error = 0;      // errno of the failed open or read
    uint64_t bytesRead = 0;
};
