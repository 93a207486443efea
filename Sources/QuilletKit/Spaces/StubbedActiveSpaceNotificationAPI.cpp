/*
 * Keeps observer blocks in a mutex-guarded list: registering and removing edit the list under the
 * lock, and a simulated change runs a copy of it taken under that lock.
 */
#include "QuilletKit/Spaces/StubbedActiveSpaceNotificationAPI.h"

namespace QuilletKit {

ActiveSpaceNotificationAPI::Token StubbedActiveSpaceNotificationAPI::addActiveSpaceObserver(std::function<void()> block)
{
    QMutexLocker locker(&m_mutex);
    // Pre-incrementing from zero makes the first token 1, so zero is never handed out.
    const Token token = ++m_lastToken;
    m_registrations.append(Registration{token, std::make_shared<const std::function<void()>>(std::move(block))});
    return token;
}

void StubbedActiveSpaceNotificationAPI::removeObserver(Token token)
{
    QMutexLocker locker(&m_mutex);
    // An unknown or already removed token changes nothing.
    m_registrations.removeIf([token](const Registration &registration) { return registration.token == token; });
}

void StubbedActiveSpaceNotificationAPI::simulate_activeSpaceChange() const
{
    QList<Registration> registrations;
    {
        QMutexLocker locker(&m_mutex);
        registrations = m_registrations;
    }
    // Unlocked: a block may add or remove observers in turn.
    for (const Registration &registration : std::as_const(registrations)) {
        (*registration.block)();
    }
}

int StubbedActiveSpaceNotificationAPI::observerCount() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_registrations.size());
}

} // namespace QuilletKit
