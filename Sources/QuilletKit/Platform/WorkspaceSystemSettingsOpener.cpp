/*
 * Forwards each settings URL to the shared workspace. The constructor asserts that the workspace
 * is non-null, and openURL's result is dropped.
 */
#include "QuilletKit/Platform/WorkspaceSystemSettingsOpener.h"

#include "QuilletKit/Platform/WorkspaceAPI.h"

namespace QuilletKit {

WorkspaceSystemSettingsOpener::WorkspaceSystemSettingsOpener(std::shared_ptr<WorkspaceAPI> workspace)
    : m_workspace(std::move(workspace))
{
    Q_ASSERT(m_workspace);
}

void WorkspaceSystemSettingsOpener::openSettings(const QUrl &url)
{
    m_workspace->openURL(url);
}

} // namespace QuilletKit
