#pragma once

#include "Concurrency/Scheduler.h"

#include <cstdint>
#include <map>
#include <utility>

namespace TestSupport {

// Virtual time for tests. Nothing runs until the test advances time; due callbacks then run in time order,
// equal times in the order they were scheduled. `post` runs on the next turn, never inline.
class VirtualScheduler final : public Concurrency::Scheduler
{
public:
    VirtualScheduler();

    Concurrency::TaskHandle after(Concurrency::Duration delay, std::function<void()> work) override;
    Concurrency::MonotonicTime now() const override { return m_now; }

    // Runs every callback due up to now + `duration`, including those scheduled while advancing, and leaves
    // the clock at that instant.
    void advanceBy(Concurrency::Duration duration);
    // Runs what is due now (posted work and zero delays), without moving the clock.
    void runPending() { advanceBy(Concurrency::Duration::zero()); }
    // Moves the clock on as a long computation on the main thread would: nothing runs meanwhile, and what fell due
    // runs at the next advance, late.
    void spend(Concurrency::Duration duration);
    // Advances to each next due callback until none is left within `limit`.
    void runUntilIdle(Concurrency::Duration limit = std::chrono::seconds(60));

    int pendingCount() const;

private:
    struct Entry
    {
        Concurrency::TaskHandle handle;
        std::function<void()> work;
    };
    using Key = std::pair<Concurrency::MonotonicTime, std::uint64_t>;

    Concurrency::MonotonicTime m_now;
    std::uint64_t m_sequence = 0;
    std::map<Key, Entry> m_queue;
};

} // namespace TestSupport
