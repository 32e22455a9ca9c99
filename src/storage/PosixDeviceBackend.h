#pragma once

#include "DeviceBackend.h"

// Opens the path read-only, reads with positioned reads until the count or the end of the
// device, and closes on every path. Paths the DevicePolicy refuses are not opened.
class PosixDeviceBackend : public DeviceBackend {
public:
    DeviceReadOutcome read(const std::string& path, uint64_t offset, std::span<uint8_t> into) override;
};
