/*
 * Turns the workspace's did-launch notifications into calls of the kit's observer, passing the
 * launched application's bundle identifier read from the notification's user information. The
 * returned token removes the observer again.
 */
#include "QuilletKit/System/SystemWorkspaceLaunchNotificationAPI.h"

#include "PlatformHost/Workspace.h"

namespace QuilletKit {

namespace {

// Stops with none at the first missing piece: no user information, no entry under the application
// key, or an entry that is not a running application.
std::optional<WorkspaceLaunchedApplication> launchedApplication(const PlatformHost::Notification &notification)
{
    if (!notification.userInfo) {
        return std::nullopt;
    }
    const auto found = notification.userInfo->constFind(PlatformHost::Workspace::applicationKey());
    if (found == notification.userInfo->cend()) {
        return std::nullopt;
    }
    const std::optional<PlatformHost::RunningApplication> application = found.value().toApplication();
    if (!application) {
        return std::nullopt;
    }
    return WorkspaceLaunchedApplication{application->bundleIdentifier};
}

} // namespace

SystemWorkspaceLaunchNotificationAPI::SystemWorkspaceLaunchNotificationAPI(PlatformHost::Workspace &workspace)
    : m_workspace(workspace)
{}

WorkspaceLaunchNotificationAPI::Token
SystemWorkspaceLaunchNotificationAPI::addDidLaunchApplicationObserver(Observer observer)
{
    return m_workspace.notificationCenter().addObserver(
        PlatformHost::Workspace::didLaunchApplicationNotification(),
        [observer = std::move(observer)](const PlatformHost::Notification &notification) {
            // The observer is called for every notification, including those that yield none.
            observer(launchedApplication(notification));
        });
}

void SystemWorkspaceLaunchNotificationAPI::removeObserver(Token token)
{
    m_workspace.notificationCenter().removeObserver(token);
}

} // namespace QuilletKit
