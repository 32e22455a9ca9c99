#pragma once

#include "MainThreadDispatcher.h"

#include <QObject>

#include <deque>
#include <mutex>

// The main thread is the GUI thread: posted work waits in a queue of our own that a queued
// call on its event loop drains. Blocking for a waiting caller and running inline on the GUI
// thread itself are done by performOnMainThread, so the GUI thread never waits on its own
// queue. Make it on the GUI thread once the application object exists and keep it for the
// life of the process: workers may post until the very end.
class QtMainThreadDispatcher : public QObject, public MainThreadDispatcher {
    Q_OBJECT
public:
    QtMainThreadDispatcher();
    ~QtMainThreadDispatcher() override;
    QtMainThreadDispatcher(const QtMainThreadDispatcher&) = delete;
    QtMainThreadDispatcher& operator=(const QtMainThreadDispatcher&) = delete;

    bool isMainThread() const override;
    void post(std::function<void()> fn) override;

private:
    // The work hands over through our mutex, not through Qt's event queue, so that every
    // hand-over is one the thread checker can see; the queued call carries none of it.
    Q_INVOKABLE void drain();

    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    MainThreadDispatcher* previous_;
};
