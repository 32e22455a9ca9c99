#pragma once

#include "LauncherTimer.h"

#include <QTimer>

// LauncherTimer over a QTimer of the main thread's event loop.
class QtLauncherTimer : public LauncherTimer {
public:
    void start(std::chrono::milliseconds interval, std::function<void()> fire) override;
    void stop() override;

private:
    QTimer timer_;
};
