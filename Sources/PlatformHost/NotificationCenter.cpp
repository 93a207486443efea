/*
 * Keeps registrations of token, name and shared block under one mutex. Tokens increase from 1.
 * post copies the matching registrations under the lock, runs them unlocked, and checks just
 * before each one that it is still registered.
 */
#include "PlatformHost/NotificationCenter.h"

#include <algorithm>

namespace PlatformHost {

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, Observer observer)
{
    QMutexLocker locker(&m_mutex);
    // Pre-increment makes the first token 1, so 0 is never handed out.
    const Token token = ++m_lastToken;
    // Shared, so the copies that post takes point at the same block instead of copying the
    // function.
    m_registrations.append(Registration{token, name, std::make_shared<const Observer>(std::move(observer))});
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    QMutexLocker locker(&m_mutex);
    m_registrations.removeIf([token](const Registration &registration) { return registration.token == token; });
}

void NotificationCenter::post(const Notification &notification) const
{
    QList<Registration> matching;
    {
        QMutexLocker locker(&m_mutex);
        std::copy_if(m_registrations.cbegin(), m_registrations.cend(), std::back_inserter(matching),
                     [&](const Registration &registration) { return registration.name == notification.name; });
    }
    // Blocks run unlocked: they may register, remove or post in turn.
    for (const Registration &registration : std::as_const(matching)) {
        // Skips a block removed after the copy was taken, by an earlier block or another thread;
        // blocks added during a post are not in the copy and wait for the next one.
        if (isRegistered(registration.token)) {
            (*registration.observer)(notification);
        }
    }
}

int NotificationCenter::observerCount(const QString &name) const
{
    QMutexLocker locker(&m_mutex);
    return int(std::count_if(m_registrations.cbegin(), m_registrations.cend(),
                             [&](const Registration &registration) { return registration.name == name; }));
}

bool NotificationCenter::isRegistered(Token token) const
{
    QMutexLocker locker(&m_mutex);
    return std::any_of(m_registrations.cbegin(), m_registrations.cend(),
                       [token](const Registration &registration) { return registration.token == token; });
}

} // namespace PlatformHost
