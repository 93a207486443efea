#pragma once

#include <chrono>

namespace Concurrency {

// Durations and instants of the monotonic clock. Every delay, debounce and measurement reads time through a
// Scheduler, so that tests can move it by hand.
using Duration = std::chrono::nanoseconds;
using MonotonicTime = std::chrono::time_point<std::chrono::steady_clock, Duration>;

using namespace std::chrono_literals;

// Seconds since 1970 from the wall clock; the state file stores these.
class WallClock
{
public:
    virtual ~WallClock() = default;
    virtual double secondsSince1970() const = 0;
};

} // namespace Concurrency
