#include "QuilletKit/System/SystemActiveSpaceNotificationAPI.h"

#include "PlatformHost/Workspace.h"

namespace QuilletKit {

SystemActiveSpaceNotificationAPI::SystemActiveSpaceNotificationAPI(PlatformHost::Workspace &workspace)
    : m_workspace(workspace)
{}

ActiveSpaceNotificationAPI::Token SystemActiveSpaceNotificationAPI::addActiveSpaceObserver(std::function<void()> block)
{
    // Any object, any user information: the announcement itself is the news.
    return m_workspace.notificationCenter().addObserver(
        PlatformHost::Workspace::activeSpaceDidChangeNotification(),
        [block = std::move(block)](const PlatformHost::Notification &) { block(); });
}

void SystemActiveSpaceNotificationAPI::removeObserver(Token token)
{
    m_workspace.notificationCenter().removeObserver(token);
}

} // namespace QuilletKit
