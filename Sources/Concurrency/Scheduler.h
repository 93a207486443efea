#pragma once

#include "Concurrency/Clock.h"

#include <functional>
#include <memory>

namespace Concurrency {

// A handle on one scheduled callback. Copies share the same callback; cancelling any copy means the callback
// never runs. Dropping a handle does not cancel it.
class TaskHandle
{
public:
    TaskHandle() = default;

    void cancel();
    // True while the callback is scheduled and neither cancelled nor run.
    bool isActive() const;

    // For schedulers: marks the callback as running and tells whether it may run.
    bool claimForRun() const;
    static TaskHandle makeActive();

private:
    struct State
    {
        bool cancelled = false;
        bool ran = false;
    };
    std::shared_ptr<State> m_state;
};

// Posted and delayed callbacks on the main thread, and the monotonic clock they run by.
// Callbacks never run inline: even a zero delay runs on a later turn.
class Scheduler
{
public:
    virtual ~Scheduler() = default;

    virtual TaskHandle after(Duration delay, std::function<void()> work) = 0;
    virtual MonotonicTime now() const = 0;

    TaskHandle post(std::function<void()> work) { return after(Duration::zero(), std::move(work)); }
};

} // namespace Concurrency
