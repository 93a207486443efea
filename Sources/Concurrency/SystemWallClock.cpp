/*
 * Converts the current milliseconds since the epoch into seconds, keeping the fraction: 1500 ms
 * gives 1.5.
 */
#include "Concurrency/SystemWallClock.h"

#include <QDateTime>

namespace Concurrency {

double SystemWallClock::secondsSince1970() const
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace Concurrency
