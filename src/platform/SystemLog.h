#pragma once

#include <functional>
#include <string>

// The system log (syslog). Tests divert lines to a sink of their own.
class SystemLog {
public:
    // Any thread.
    static void log(const std::string& line);
    // nullptr restores syslog.
    static void setSink(std::function<void(const std::string&)> sink);
};
