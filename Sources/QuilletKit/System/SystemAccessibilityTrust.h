#pragma once

#include "QuilletKit/Permissions/AccessibilityTrustAPI.h"

namespace PlatformHost {
class Accessibility;
}

namespace QuilletKit {

// The trust calls of the operating system's accessibility service.
class SystemAccessibilityTrust final : public AccessibilityTrustAPI
{
public:
    explicit SystemAccessibilityTrust(PlatformHost::Accessibility &accessibility);

    bool isProcessTrusted() override;
    void requestPrompt() override;

private:
    PlatformHost::Accessibility &m_accessibility;
};

} // namespace QuilletKit
