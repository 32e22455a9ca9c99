#pragma once

#include "DeviceBackend.h"

// Opens device paths through the DevicePolicy, which refuses what the reads may not read.
class PosixDeviceBackend : public DeviceBackend {
public:
    std::unique_ptr<DeviceHandle> open(const std::string& path, int& error) override;
};
