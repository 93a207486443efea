#pragma once

#include "QuilletKit/MissionControl/WorkspaceLaunchNotificationAPI.h"

namespace PlatformHost {
class Workspace;
}

namespace QuilletKit {

// The shared workspace's launch notifications. A notification without user information, without a value under the
// application key, or with a value that is not a running application reaches the observer as none.
class SystemWorkspaceLaunchNotificationAPI final : public WorkspaceLaunchNotificationAPI
{
public:
    explicit SystemWorkspaceLaunchNotificationAPI(PlatformHost::Workspace &workspace);

    Token addDidLaunchApplicationObserver(Observer observer) override;
    void removeObserver(Token token) override;

private:
    PlatformHost::Workspace &m_workspace;
};

} // namespace QuilletKit
