#pragma once

#include "Concurrency/Scheduler.h"

#include <QObject>

namespace Concurrency {

// The product's scheduler: precise single-shot QTimers on the thread that owns it, and the steady clock.
// Callbacks still pending when the scheduler is destroyed never run.
class QtScheduler final
    : public QObject
    , public Scheduler
{
    Q_OBJECT
public:
    explicit QtScheduler(QObject *parent = nullptr);
    ~QtScheduler() override;

    TaskHandle after(Duration delay, std::function<void()> work) override;
    MonotonicTime now() const override;
};

} // namespace Concurrency
