/*
 * Keeps stubbed launch observers in a list guarded by a mutex and delivers each simulated launch
 * to a snapshot of that list.
 */
#include "QuilletKit/MissionControl/WorkspaceLaunchNotificationAPI.h"

namespace QuilletKit {

WorkspaceLaunchNotificationAPI::Token
StubbedWorkspaceLaunchNotificationAPI::addDidLaunchApplicationObserver(Observer observer)
{
    QMutexLocker locker(&m_mutex);
    // Tokens count up from 1, so 0 is never handed out. Sharing the observer lets a snapshot keep
    // it alive after it has been removed.
    m_observers.append({++m_lastToken, std::make_shared<const Observer>(std::move(observer))});
    return m_lastToken;
}

void StubbedWorkspaceLaunchNotificationAPI::removeObserver(Token token)
{
    QMutexLocker locker(&m_mutex);
    // An unknown or already removed token removes nothing.
    m_observers.removeIf([token](const auto &entry) { return entry.first == token; });
}

void StubbedWorkspaceLaunchNotificationAPI::simulate_launch(
    const std::optional<WorkspaceLaunchedApplication> &application)
{
    // The snapshot is taken under the lock, so an observer removed during delivery still receives
    // this launch.
    QList<std::shared_ptr<const Observer>> observers;
    {
        QMutexLocker locker(&m_mutex);
        for (const auto &entry : std::as_const(m_observers)) {
            observers.append(entry.second);
        }
    }
    // Outside the lock: an observer may register or remove observers.
    for (const auto &observer : std::as_const(observers)) {
        (*observer)(application);
    }
}

int StubbedWorkspaceLaunchNotificationAPI::observerCount() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_observers.size());
}

} // namespace QuilletKit
