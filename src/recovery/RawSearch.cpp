/*
 * Keeps the installed raw search in one mutex-guarded shared pointer, so that installing and
 * fetching may happen on different threads.
 */
#include "RawSearch.h"

#include <mutex>

namespace {
std::mutex gMutex;
std::shared_ptr<RawSearch> gInstalled;
} // namespace

void RawSearch::install(std::shared_ptr<RawSearch> rawSearch)
{
    std::lock_guard lock(gMutex);
    gInstalled = std::move(rawSearch);
}

std::shared_ptr<RawSearch> RawSearch::installed()
{
    std::lock_guard lock(gMutex);
    return gInstalled;
}
