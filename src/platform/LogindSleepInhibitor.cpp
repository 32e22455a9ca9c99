/*
 * Asks logind for an inhibitor lock over D-Bus and keeps a copy of the descriptor it returns.
 * keepAwake opens a bus connection for that one call and closes it again, since the lock lives
 * with the descriptor and not with the connection; allowSleep, which the destructor also calls,
 * drops it. lockFd_ is -1 while no lock is held, so a failed keepAwake can simply be tried again.
 */
#include "LogindSleepInhibitor.h"

#include "Format.h"
#include "LogText.h"
#include "SystemLog.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kWho = "Vyn Software File Recovery";
constexpr const char* kWhy = "A scan is reading a disk";
// A hung logind must not hold up the end of the thread for long.
constexpr uint64_t kCallTimeoutMicroseconds = 5'000'000;

int openBus(const std::string& address, sd_bus** bus)
{
    if (address.empty())
        return sd_bus_open_system(bus);
    int r = sd_bus_new(bus);
    if (r < 0)
        return r;
    // The address has to be set before the start, and set_bus_client makes the connection register
    // with the bus daemon, which calls to a named service need.
    if ((r = sd_bus_set_address(*bus, address.c_str())) < 0 || (r = sd_bus_set_bus_client(*bus, 1)) < 0
        || (r = sd_bus_start(*bus)) < 0) {
        *bus = sd_bus_unref(*bus);
        return r;
    }
    return 0;
}

} // namespace

LogindSleepInhibitor::LogindSleepInhibitor(std::string busAddress) : busAddress_(std::move(busAddress)) {}

LogindSleepInhibitor::~LogindSleepInhibitor()
{
    allowSleep();
}

void LogindSleepInhibitor::keepAwake()
{
    if (lockFd_ >= 0)
        return;
    sd_bus* bus = nullptr;
    if (openBus(busAddress_, &bus) < 0)
        return; // no system bus: there is nobody to ask
    sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);

    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
        "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss", "sleep:idle", kWho, kWhy, "block");
    int fd = -1;
    if (r >= 0 && (r = sd_bus_message_read(reply, "h", &fd)) >= 0) {
        // The descriptor belongs to the reply: keep a copy of our own.
        lockFd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (lockFd_ < 0)
            r = -errno;
    }
    bool noLogind = sd_bus_error_has_names(&error, SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER);
    if (lockFd_ < 0 && !noLogind && !failureLogged_) {
        failureLogged_ = true;
        SystemLog::log(format("Could not keep the machine awake: %@",
            LogText::escaped(sd_bus_error_is_set(&error) && error.message ? error.message : std::strerror(-r))));
    }
    // Freed only after the log line, which may use error.message; the reply goes once its
    // descriptor has been copied.
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
}

void LogindSleepInhibitor::allowSleep()
{
    if (lockFd_ >= 0)
        close(lockFd_);
    lockFd_ = -1;
}
