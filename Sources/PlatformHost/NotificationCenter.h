#pragma once

#include "PlatformHost/Value.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace PlatformHost {

struct Notification
{
    QString name;
    // Absent and empty are different answers: some notifications carry no user information at all.
    std::optional<ValueMap> userInfo;
};

// A notification center: observers register a block for a name and the block runs on whichever thread posts a
// matching notification, synchronously, in registration order. Registration, removal and posting are safe from
// any thread; a block removed before its turn comes does not run.
class NotificationCenter
{
public:
    using Observer = std::function<void(const Notification &)>;
    // Zero is never handed out, so a default token means "not registered".
    using Token = quint64;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    Token addObserver(const QString &name, Observer observer);
    void removeObserver(Token token);
    void post(const Notification &notification) const;

    int observerCount(const QString &name) const;

private:
    struct Registration
    {
        Token token = 0;
        QString name;
        std::shared_ptr<const Observer> observer;
    };

    bool isRegistered(Token token) const;

    mutable QMutex m_mutex;
    QList<Registration> m_registrations;
    Token m_lastToken = 0;
};

} // namespace PlatformHost
