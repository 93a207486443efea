/*
 * submit counts each call, runs the work on the scheduler's next turn and schedules the returned
 * delivery m_latency later.
 */
#include "Support/VirtualBackgroundExecutor.h"

namespace TestSupport {

VirtualBackgroundExecutor::VirtualBackgroundExecutor(VirtualScheduler &scheduler, Concurrency::Duration latency)
    : m_scheduler(scheduler)
    , m_latency(latency)
{}

void VirtualBackgroundExecutor::submit(std::function<Delivery()> work)
{
    ++m_submitted;
    m_scheduler.post([this, work = std::move(work)]() mutable { m_scheduler.after(m_latency, work()); });
}

} // namespace TestSupport
