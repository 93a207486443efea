/*
 * Runs a cancellable task on the scheduler. start() posts the body together with a copy of the
 * task, and sleep() parks a continuation in a scheduled callback. cancel() cuts a pending sleep
 * short by posting its wake. wakeUp() empties the continuation before calling it, so whichever
 * wake comes first runs it and any later one finds nothing.
 */
#include "QuilletKit/Runtime/RuntimeTask.h"

#include <QtGlobal>

#include <utility>

namespace QuilletKit {

RuntimeTask RuntimeTask::start(Concurrency::Scheduler &scheduler, std::function<void(const RuntimeTask &task)> body)
{
    RuntimeTask task;
    task.m_state = std::make_shared<State>();
    task.m_state->scheduler = &scheduler;
    scheduler.post([task, body = std::move(body)] { body(task); });
    return task;
}

void RuntimeTask::wakeUp(const std::shared_ptr<std::function<void()>> &wake)
{
    if (std::function<void()> continuation = std::exchange(*wake, {})) {
        continuation();
    }
}

void RuntimeTask::cancel() const
{
    if (!m_state || m_state->cancelled) {
        return;
    }
    m_state->cancelled = true;
    // A non-empty continuation means a sleep is still pending. Its timer is cancelled and the wake
    // is posted rather than run inside the caller.
    if (std::shared_ptr<std::function<void()>> wake = m_state->wake.lock(); wake && *wake) {
        m_state->sleepHandle.cancel();
        m_state->scheduler->post([wake] { wakeUp(wake); });
    }
}

void RuntimeTask::sleep(Concurrency::Duration duration, std::function<void()> then) const
{
    Q_ASSERT(m_state);
    auto wake = std::make_shared<std::function<void()>>(std::move(then));
    m_state->wake = wake;
    // A cancelled sleep ends at once, on a turn of its own.
    const Concurrency::Duration delay = m_state->cancelled ? Concurrency::Duration::zero() : duration;
    m_state->sleepHandle = m_state->scheduler->after(delay, [wake] { wakeUp(wake); });
}

} // namespace QuilletKit
