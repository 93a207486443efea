#pragma once

#include "QuilletKit/Platform/SystemSettingsOpening.h"

#include <memory>

namespace QuilletKit {

class WorkspaceAPI;

// Hands the settings link to the workspace, which knows the platform's settings pages; whether it could open it
// is not looked at.
class WorkspaceSystemSettingsOpener final : public SystemSettingsOpening
{
public:
    explicit WorkspaceSystemSettingsOpener(std::shared_ptr<WorkspaceAPI> workspace);

    void openSettings(const QUrl &url) override;

private:
    std::shared_ptr<WorkspaceAPI> m_workspace;
};

} // namespace QuilletKit
