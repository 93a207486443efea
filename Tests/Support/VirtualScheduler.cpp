#include "Support/VirtualScheduler.h"

#include <algorithm>

namespace TestSupport {

using namespace Concurrency;

VirtualScheduler::VirtualScheduler()
    // Far from zero, so that code subtracting durations from "now" never sees a negative instant.
    : m_now(MonotonicTime(std::chrono::hours(1)))
{}

TaskHandle VirtualScheduler::after(Duration delay, std::function<void()> work)
{
    TaskHandle handle = TaskHandle::makeActive();
    m_queue.emplace(Key{m_now + std::max(delay, Duration::zero()), m_sequence++}, Entry{handle, std::move(work)});
    return handle;
}

void VirtualScheduler::advanceBy(Duration duration)
{
    const MonotonicTime target = m_now + std::max(duration, Duration::zero());
    // Time spent by a callback moves the clock past the target: what falls due by then runs too.
    while (!m_queue.empty() && m_queue.begin()->first.first <= std::max(target, m_now)) {
        auto node = m_queue.extract(m_queue.begin());
        // A callback that fell due while time was spent runs late, at the current time.
        m_now = std::max(m_now, node.key().first);
        if (node.mapped().handle.claimForRun()) {
            node.mapped().work();
        }
    }
    m_now = std::max(target, m_now);
}

void VirtualScheduler::spend(Duration duration)
{
    m_now += std::max(duration, Duration::zero());
}

void VirtualScheduler::runUntilIdle(Duration limit)
{
    const MonotonicTime end = m_now + limit;
    while (!m_queue.empty() && m_queue.begin()->first.first <= end) {
        advanceBy(m_queue.begin()->first.first - m_now);
    }
}

int VirtualScheduler::pendingCount() const
{
    int count = 0;
    for (const auto &[key, entry] : m_queue) {
        if (entry.handle.isActive()) {
            ++count;
        }
    }
    return count;
}

} // namespace TestSupport
