#pragma once

#include "Concurrency/BackgroundExecutor.h"
#include "Support/VirtualScheduler.h"

namespace TestSupport {

// Background work for tests: the work runs on the next turn of the virtual scheduler and its value arrives
// `latency` later, never inline, so that races such as Mission Control closing during a read stay reachable.
class VirtualBackgroundExecutor final : public Concurrency::BackgroundExecutor
{
public:
    explicit VirtualBackgroundExecutor(VirtualScheduler &scheduler,
                                       Concurrency::Duration latency = std::chrono::milliseconds(1));

    void setLatency(Concurrency::Duration latency) { m_latency = latency; }
    Concurrency::Duration latency() const { return m_latency; }

    void submit(std::function<Delivery()> work) override;

    int submittedCount() const { return m_submitted; }

private:
    VirtualScheduler &m_scheduler;
    Concurrency::Duration m_latency;
    int m_submitted = 0;
};

} // namespace TestSupport
