/*
 * openURL and openLink both pass the URL unchanged to the workspace's openURL and return its
 * answer.
 */
#include "QuilletKit/System/SystemWorkspaceAPI.h"

#include "PlatformHost/Workspace.h"

namespace QuilletKit {

SystemWorkspaceAPI::SystemWorkspaceAPI(PlatformHost::Workspace &workspace)
    : m_workspace(workspace)
{}

bool SystemWorkspaceAPI::openURL(const QUrl &url)
{
    return m_workspace.openURL(url);
}

bool SystemWorkspaceAPI::openLink(const QUrl &url)
{
    return m_workspace.openURL(url);
}

} // namespace QuilletKit
