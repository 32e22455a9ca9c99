#pragma once

#include <cstdint>
#include <span>
#include <string>

// What one attempt to read bytes from a device path gave.
struct DeviceReadOutcome {
    bool opened = false;
    bool ok = false;    // opened and read without an error
    int error = 0;      // errno of the failed open or read
    uint64_t bytesRead = 0;
};

// The lowest layer of device reads: the real one opens and reads the path; tests put an
// in-memory device with injectable failures in its place.
class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    // Reads into.size() bytes at offset, fewer only at the end of the device.
    virtual DeviceReadOutcome read(const std::string& path, uint64_t offset, std::span<uint8_t> into) = 0;

    static DeviceBackend& current();
    // nullptr restores the real backend. The caller keeps ownership.
    static void install(DeviceBackend* backend);
};
