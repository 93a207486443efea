#pragma once

#include "QuilletKit/Permissions/OverlayAvailability.h"

#include <memory>

namespace QuilletKit {

class AccessibilityPermissionGateway;

// Turns the accessibility trust state into the overlay's availability. It caches nothing: every question goes to
// the gateway, so each answer is the state of that moment. Copies share one gateway. Used on the main thread.
class PermissionStatusCoordinator
{
public:
    explicit PermissionStatusCoordinator(std::shared_ptr<AccessibilityPermissionGateway> gateway);

    OverlayAvailability overlayAvailability() const;
    // Does not read the trust state again: the user has not answered the prompt yet.
    void requestAccessibilityPrompt() const;

private:
    std::shared_ptr<AccessibilityPermissionGateway> m_gateway;
};

} // namespace QuilletKit
