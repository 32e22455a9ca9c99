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
    return QThread::currentThread() == context_.thread();
}

void QtMainThreadDispatcher::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(&context_, std::move(fn), Qt::QueuedConnection);
}
