/*
 * Serves single reads by opening, reading and closing, and picks the process-wide backend: the
 * installed one, else a POSIX one.
 */
#include "DeviceBackend.h"

#include "PosixDeviceBackend.h"

#include <atomic>

namespace {
std::atomic<DeviceBackend*> gInstalled{nullptr};
}

DeviceReadOutcome DeviceBackend::read(const std::string& path, uint64_t offset, std::span<uint8_t> into)
{
    DeviceReadOutcome out;
    std::unique_ptr<DeviceHandle> handle = open(path, out.error);
    if (!handle)
        return out;
    return handle->read(offset, into);
}

DeviceBackend& DeviceBackend::current()
{
    static PosixDeviceBackend posix;
    DeviceBackend* b = gInstalled.load(std::memory_order_acquire);
    return b ? *b : posix;
}

void DeviceBackend::install(DeviceBackend* backend)
{
    // Pairs with the acquire load in current(): a thread that sees the pointer sees the backend
    // constructed.
    gInstalled.store(backend, std::memory_order_release);
}
