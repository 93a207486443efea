#pragma once

#include "QuilletKit/Platform/WorkspaceAPI.h"

namespace PlatformHost {
class Workspace;
}

namespace QuilletKit {

// The desktop's workspace, which records every link it opens.
class SystemWorkspaceAPI final : public WorkspaceAPI
{
public:
    // `workspace` must outlive this object.
    explicit SystemWorkspaceAPI(PlatformHost::Workspace &workspace);

    bool openURL(const QUrl &url) override;

private:
    PlatformHost::Workspace &m_workspace;
};

} // namespace QuilletKit
