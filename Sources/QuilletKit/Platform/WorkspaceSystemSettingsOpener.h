#pragma once

#include "QuilletKit/Platform/SystemSettingsOpening.h"

namespace QuilletKit {

// Hands the settings link to the desktop's URL opener; whether it could open it is not looked at.
class WorkspaceSystemSettingsOpener final : public SystemSettingsOpening
{
public:
    void openSettings(const QUrl &url) override;
};

} // namespace QuilletKit
