/*
 * Hands each line to the installed sink, or to syslog when there is none. One mutex covers both
 * calls, so a sink that logs or swaps the sink would deadlock.
 */
#include "SystemLog.h"

#include <mutex>
#include <syslog.h>

namespace {
std::mutex gMutex;
std::function<void(const std::string&)> gSink;
} // namespace

void SystemLog::log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gSink)
        gSink(line);
    else
        syslog(LOG_ERR, "%s", line.c_str());
}

void SystemLog::setSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gSink = std::move(sink);
}
