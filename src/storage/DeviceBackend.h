#pragma once

#include "DeviceHandle.h"
#include "DeviceReadOutcome.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The lowest layer of device reads: the real one opens device paths; tests put in-memory
// devices with injectable failures in its place.
class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    // The device at path opened for reading, or null with error set to the errno.
    virtual std::unique_ptr<DeviceHandle> open(const std::string& path, int& error) = 0;
    // One read on its own: opens path, reads into.size() bytes at offset (fewer only at the
    // end of the device) and closes again.
    DeviceReadOutcome read(const std::string& path, uint64_t offset, std::span<uint8_t> into);

    static DeviceBackend& current();
    // nullptr restores the real backend. The caller keeps ownership.
    static void install(DeviceBackend* backend);
};
