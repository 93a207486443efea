#include "Concurrency/QtScheduler.h"

#include <QTimer>

namespace Concurrency {

QtScheduler::QtScheduler(QObject *parent)
    : QObject(parent)
{}

QtScheduler::~QtScheduler() = default;

TaskHandle QtScheduler::after(Duration delay, std::function<void()> work)
{
    TaskHandle handle = TaskHandle::makeActive();
    // Round up so that a callback never runs before its delay has passed.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration::zero()));
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, this, [handle, work = std::move(work)] {
        if (handle.claimForRun()) {
            work();
        }
    });
    return handle;
}

MonotonicTime QtScheduler::now() const
{
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

} // namespace Concurrency
