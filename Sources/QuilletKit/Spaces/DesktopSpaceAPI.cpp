/*
 * Implements the in-memory Spaces inventory: each call takes the lock, then answers from the
 * scripted readings or the fixed display identifier.
 */
#include "QuilletKit/Spaces/DesktopSpaceAPI.h"

namespace QuilletKit {

StubbedDesktopSpaceAPI::StubbedDesktopSpaceAPI(QList<DesktopSpaceInventory> readings, QString activeDisplayIdentifier)
    : m_readings(std::move(readings))
    , m_activeDisplayIdentifier(std::move(activeDisplayIdentifier))
{}

std::optional<DesktopSpaceInventory> StubbedDesktopSpaceAPI::copyManagedDisplaySpaces()
{
    QMutexLocker locker(&m_lock);
    if (m_readings.isEmpty()) {
        return std::nullopt;
    }
    // The last reading is copied rather than taken, so readings A, B answer A, B, B, B.
    if (m_readings.size() == 1) {
        return m_readings.first();
    }
    return m_readings.takeFirst();
}

std::optional<QString> StubbedDesktopSpaceAPI::copyActiveMenuBarDisplayIdentifier()
{
    QMutexLocker locker(&m_lock);
    return m_activeDisplayIdentifier;
}

} // namespace QuilletKit
