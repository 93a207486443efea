#include "Concurrency/BackgroundExecutor.h"

#include <QMetaObject>

namespace Concurrency {

ThreadPoolBackgroundExecutor::ThreadPoolBackgroundExecutor(QObject *parent)
    : QObject(parent)
{}

ThreadPoolBackgroundExecutor::~ThreadPoolBackgroundExecutor()
{
    m_pool.waitForDone();
}

void ThreadPoolBackgroundExecutor::submit(std::function<Delivery()> work)
{
    QPointer<ThreadPoolBackgroundExecutor> self(this);
    m_pool.start([self, work = std::move(work)]() mutable {
        Delivery delivery = work();
        // The pool is owned by this object and drained in its destructor, so `self` is still alive here;
        // the queued call is dropped if the object dies before the main thread gets to it.
        QMetaObject::invokeMethod(self.data(), std::move(delivery), Qt::QueuedConnection);
    });
}

} // namespace Concurrency
