/*
 * Each handle points at one shared state, so claimForRun lets a callback run once and only while
 * no copy of its handle has cancelled it.
 */
#include "Concurrency/Scheduler.h"

namespace Concurrency {

void TaskHandle::cancel()
{
    // A default-constructed handle has no state, so cancelling it does nothing.
    if (m_state) {
        m_state->cancelled = true;
    }
}

bool TaskHandle::isActive() const
{
    return m_state && !m_state->cancelled && !m_state->ran;
}

bool TaskHandle::claimForRun() const
{
    if (!isActive()) {
        return false;
    }
    m_state->ran = true;
    return true;
}

TaskHandle TaskHandle::makeActive()
{
    TaskHandle handle;
    handle.m_state = std::make_shared<State>();
    return handle;
}

} // namespace Concurrency
