/*
 * Makes sleep inhibitors through a replaceable factory that threads share under one mutex.
 */
#include "SleepInhibitor.h"

#include "LogindSleepInhibitor.h"

#include <mutex>

namespace {
std::mutex gMutex;
SleepInhibitor::Factory gFactory;
} // namespace

std::unique_ptr<SleepInhibitor> SleepInhibitor::make()
{
    Factory factory;
    {
        std::lock_guard lock(gMutex);
        // Copied so that the factory runs outside the lock and may itself call setFactory without
        // deadlock.
        factory = gFactory;
    }
    if (factory)
        return factory();
    return std::make_unique<LogindSleepInhibitor>();
}

void SleepInhibitor::setFactory(Factory factory)
{
    std::lock_guard lock(gMutex);
    gFactory = std::move(factory);
}
