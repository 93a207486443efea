#pragma once

#include "Concurrency/Scheduler.h"

#include <functional>
#include <memory>

namespace QuilletKit {

// One of the runtime's cancellable main-thread tasks: its body runs on a later scheduler turn and waits by sleeping
// through the scheduler. Cancelling wakes a sleeping task on the next turn instead of when its sleep would have
// ended, so that the task sees the cancellation at its next check and can still run its final steps. Copies share
// the one task; an empty task is none at all.
class RuntimeTask
{
public:
    RuntimeTask() = default;

    static RuntimeTask start(Concurrency::Scheduler &scheduler, std::function<void(const RuntimeTask &task)> body);

    bool isValid() const { return m_state != nullptr; }
    bool isCancelled() const { return m_state && m_state->cancelled; }
    void cancel() const;
    // Runs `then` once `duration` has passed, or on the next turn once the task is cancelled.
    void sleep(Concurrency::Duration duration, std::function<void()> then) const;

private:
    struct State
    {
        Concurrency::Scheduler *scheduler = nullptr;
        bool cancelled = false;
        Concurrency::TaskHandle sleepHandle;
        // Only the scheduler's queue owns a sleeping continuation, so a task left asleep when the scheduler goes
        // away keeps nothing alive.
        std::weak_ptr<std::function<void()>> wake;
    };

    static void wakeUp(const std::shared_ptr<std::function<void()>> &wake);

    std::shared_ptr<State> m_state;
};

} // namespace QuilletKit
