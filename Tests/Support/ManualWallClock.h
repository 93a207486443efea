#pragma once

#include "Concurrency/Clock.h"

namespace TestSupport {

// A wall clock that stands still until the test sets it.
class ManualWallClock final : public Concurrency::WallClock
{
public:
    explicit ManualWallClock(double secondsSince1970 = 1'800'000'000.0)
        : m_seconds(secondsSince1970)
    {}

    double secondsSince1970() const override { return m_seconds; }
    void set(double secondsSince1970) { m_seconds = secondsSince1970; }
    void advance(double seconds) { m_seconds += seconds; }

private:
    double m_seconds;
};

} // namespace TestSupport
