#include "QtMainThreadDispatcher.h"

#include <QThread>

QtMainThreadDispatcher::QtMainThreadDispatcher() : previous_(mainThreadDispatcher())
{
    installMainThreadDispatcher(this);
}

QtMainThreadDispatcher::~QtMainThreadDispatcher()
{
    installMainThreadDispatcher(previous_);
}

bool QtMainThreadDispatcher::isMainThread() const
{
    return QThread::currentThread() == thread();
}

void QtMainThreadDispatcher::post(std::function<void()> fn)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

// One call runs one piece of work, as a queued call of its own would: work that opens a
// modal loop still sees later posts run inside it.
void QtMainThreadDispatcher::drain()
{
    std::function<void()> fn;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            return;
        fn = std::move(queue_.front());
        queue_.pop_front();
    }
    fn();
}
