#pragma once

#include "DeviceIdentity.h"
#include "DeviceReadOutcome.h"

#include <cstdint>
#include <span>

// One opened device, read until the handle is destroyed, which closes it. It reads what it
// opened, whatever its name comes to name later.
class DeviceHandle {
public:
    virtual ~DeviceHandle() = default;
    // Reads into.size() bytes at offset, fewer only at the end of the device; opened is true.
    virtual DeviceReadOutcome read(uint64_t offset, std::span<uint8_t> into) = 0;
    virtual DeviceIdentity identity() const = 0;
    // The reads will mostly go forward: the system may read ahead further.
    virtual void adviseSequential() {}
};
