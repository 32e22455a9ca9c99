#include "DeviceBackend.h"

#include "PosixDeviceBackend.h"

#include <atomic>

namespace {
std::atomic<DeviceBackend*> gInstalled{nullptr};
}

DeviceBackend& DeviceBackend::current()
{
    static PosixDeviceBackend posix;
    DeviceBackend* b = gInstalled.load(std::memory_order_acquire);
    return b ? *b : posix;
}

void DeviceBackend::install(DeviceBackend* backend)
{
    gInstalled.store(backend, std::memory_order_release);
}
