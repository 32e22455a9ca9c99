/*
 * Forwards a QTimer's timeout to the callback given to the latest start.
 */
#include "QtLauncherTimer.h"

void QtLauncherTimer::start(std::chrono::milliseconds interval, std::function<void()> fire)
{
    // Without this, a second start would leave the earlier callback connected and both would run.
    timer_.disconnect();
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [fire = std::move(fire)] { fire(); });
    timer_.start(interval);
}

void QtLauncherTimer::stop()
{
    timer_.stop();
}
