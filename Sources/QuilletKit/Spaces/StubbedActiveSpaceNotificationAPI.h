#pragma once

#include "QuilletKit/Spaces/ActiveSpaceNotificationAPI.h"

#include <QList>
#include <QMutex>

#include <memory>

namespace QuilletKit {

// Active-Space announcements made by hand. Thread-safe: an announcement can be simulated from any thread, and its
// blocks run there, as the workspace runs them on the posting thread.
class StubbedActiveSpaceNotificationAPI final : public ActiveSpaceNotificationAPI
{
public:
    Token addActiveSpaceObserver(std::function<void()> block) override;
    void removeObserver(Token token) override;

    // Runs every registered block on the calling thread, in registration order.
    void simulate_activeSpaceChange() const;
    int observerCount() const;

private:
    struct Registration
    {
        Token token = 0;
        std::shared_ptr<const std::function<void()>> block;
    };

    mutable QMutex m_mutex;
    QList<Registration> m_registrations;
    Token m_lastToken = 0;
};

} // namespace QuilletKit
