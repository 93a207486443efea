/*
 * Hands out queued trust readings under a lock, using up one per call until a single reading
 * remains, which then stays; for example, {false, true} answers false, true, true, …
 */
#include "QuilletKit/Permissions/StubbedAccessibilityTrust.h"

namespace QuilletKit {

StubbedAccessibilityTrust::StubbedAccessibilityTrust(QList<bool> readings)
    : m_readings(std::move(readings))
{}

bool StubbedAccessibilityTrust::isProcessTrusted()
{
    QMutexLocker locker(&m_lock);
    if (m_readings.isEmpty()) {
        return false;
    }
    if (m_readings.size() == 1) {
        return m_readings.constFirst();
    }
    return m_readings.takeFirst();
}

} // namespace QuilletKit
