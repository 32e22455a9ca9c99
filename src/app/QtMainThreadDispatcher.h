#pragma once

#include "MainThreadDispatcher.h"

#include <QObject>

// The main thread is the GUI thread: posted work becomes a queued call on its event loop.
// Blocking for a waiting caller and running inline on the GUI thread itself are done by
// performOnMainThread, so the GUI thread never waits on its own queue. Make it on the GUI
// thread once the application object exists and keep it for the life of the process:
// workers may post until the very end.
class QtMainThreadDispatcher : public MainThreadDispatcher {
public:
    QtMainThreadDispatcher();
    ~QtMainThreadDispatcher() override;
    QtMainThreadDispatcher(const QtMainThreadDispatcher&) = delete;
    QtMainThreadDispatcher& operator=(const QtMainThreadDispatcher&) = delete;

    bool isMainThread() const override;
    void post(std::function<void()> fn) override;

private:
    QObject context_;
    MainThreadDispatcher* previous_;
};
