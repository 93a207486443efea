/*
 * Asks the shared gateway on every call: trusted maps to the available value and untrusted to the
 * Accessibility-required one, while the prompt request is passed straight through.
 */
#include "QuilletKit/Permissions/PermissionStatusCoordinator.h"

#include "QuilletKit/Permissions/AccessibilityPermissionGateway.h"

namespace QuilletKit {

PermissionStatusCoordinator::PermissionStatusCoordinator(std::shared_ptr<AccessibilityPermissionGateway> gateway)
    : m_gateway(std::move(gateway))
{
    Q_ASSERT(m_gateway);
}

OverlayAvailability PermissionStatusCoordinator::overlayAvailability() const
{
    return m_gateway->isTrusted() ? OverlayAvailability::available() : OverlayAvailability::accessibilityRequired();
}

void PermissionStatusCoordinator::requestAccessibilityPrompt() const
{
    m_gateway->requestTrustPrompt();
}

} // namespace QuilletKit
