/*
 * Declares the WallClock that reads the system's real date and time.
 */
#pragma once

#include "Concurrency/Clock.h"

namespace Concurrency {

class SystemWallClock final : public WallClock
{
public:
    double secondsSince1970() const override;
};

} // namespace Concurrency
