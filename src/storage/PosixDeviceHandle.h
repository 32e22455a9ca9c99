#pragma once

#include "DeviceHandle.h"

// An open descriptor of a device: positioned reads until the count or the end of the
// device; closed when the handle goes.
class PosixDeviceHandle : public DeviceHandle {
public:
    PosixDeviceHandle(int fd, DeviceIdentity identity) : fd_(fd), identity_(identity) {}
    ~PosixDeviceHandle() override;
    PosixDeviceHandle(const PosixDeviceHandle&) = delete;
    PosixDeviceHandle& operator=(const PosixDeviceHandle&) = delete;

    DeviceReadOutcome read(uint64_t offset, std::span<uint8_t> into) override;
    DeviceIdentity identity() const override { return identity_; }
    void adviseSequential() override;

private:
    int fd_;
    DeviceIdentity identity_;
};
