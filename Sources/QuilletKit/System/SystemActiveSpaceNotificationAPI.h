#pragma once

#include "QuilletKit/Spaces/ActiveSpaceNotificationAPI.h"

namespace PlatformHost {
class Workspace;
}

namespace QuilletKit {

// The shared workspace's active-Space announcements; `workspace` must outlive the interface.
class SystemActiveSpaceNotificationAPI final : public ActiveSpaceNotificationAPI
{
public:
    explicit SystemActiveSpaceNotificationAPI(PlatformHost::Workspace &workspace);

    Token addActiveSpaceObserver(std::function<void()> block) override;
    void removeObserver(Token token) override;

private:
    PlatformHost::Workspace &m_workspace;
};

} // namespace QuilletKit
