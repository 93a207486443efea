#pragma once

#include "QuilletKit/Platform/WorkspaceAPI.h"

#include "Corvane/LinkOpening.h"

namespace PlatformHost {
class Workspace;
}

namespace QuilletKit {

// The desktop's workspace, which records every link it opens: the platform's settings links and, for the inspector
// pages, web links, which it passes on to the desktop's browser.
class SystemWorkspaceAPI final
    : public WorkspaceAPI
    , public Corvane::LinkOpening
{
public:
    // `workspace` must outlive this object.
    explicit SystemWorkspaceAPI(PlatformHost::Workspace &workspace);

    bool openURL(const QUrl &url) override;
    bool openLink(const QUrl &url) override;

private:
    PlatformHost::Workspace &m_workspace;
};

} // namespace QuilletKit
