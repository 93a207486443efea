#pragma once

namespace QuilletKit {

// The one place that asks whether this process may use Accessibility, and that asks the system to prompt the user.
class AccessibilityPermissionGateway
{
public:
    virtual ~AccessibilityPermissionGateway() = default;

    virtual bool isTrusted() = 0;
    virtual void requestTrustPrompt() = 0;
};

} // namespace QuilletKit
