#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace QuilletKit {

// The application a launch notification announced.
struct WorkspaceLaunchedApplication
{
    // Helpers and scripts may have none.
    std::optional<QString> bundleIdentifier;

    bool operator==(const WorkspaceLaunchedApplication &) const = default;
};

// The shared workspace's application-launch notifications. An observer runs on whichever thread posts the
// notification; it receives none when the notification carried no application of the usual kind (no user
// information, no application under the application key, or a value of another kind).
class WorkspaceLaunchNotificationAPI
{
public:
    using Observer = std::function<void(const std::optional<WorkspaceLaunchedApplication> &)>;
    // Never 0.
    using Token = quint64;

    virtual ~WorkspaceLaunchNotificationAPI() = default;

    virtual Token addDidLaunchApplicationObserver(Observer observer) = 0;
    virtual void removeObserver(Token token) = 0;
};

// In memory: launches are simulated and delivered synchronously on the calling thread.
class StubbedWorkspaceLaunchNotificationAPI final : public WorkspaceLaunchNotificationAPI
{
public:
    Token addDidLaunchApplicationObserver(Observer observer) override;
    void removeObserver(Token token) override;

    void simulate_launch(const std::optional<WorkspaceLaunchedApplication> &application);
    int observerCount() const;

private:
    mutable QMutex m_mutex;
    QList<std::pair<Token, std::shared_ptr<const Observer>>> m_observers;
    Token m_lastToken = 0;
};

} // namespace QuilletKit
