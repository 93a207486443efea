#include "QuilletKit/System/SystemAccessibilityPermissionGateway.h"

#include "QuilletKit/Permissions/StubbedAccessibilityTrust.h"
#include "QuilletKit/System/SystemAccessibilityTrust.h"

namespace QuilletKit {

SystemAccessibilityPermissionGateway::SystemAccessibilityPermissionGateway(PlatformHost::Accessibility &accessibility)
    : SystemAccessibilityPermissionGateway(std::make_shared<SystemAccessibilityTrust>(accessibility))
{}

SystemAccessibilityPermissionGateway::SystemAccessibilityPermissionGateway(
    std::shared_ptr<AccessibilityTrustAPI> accessibility)
    : m_accessibility(std::move(accessibility))
{
    Q_ASSERT(m_accessibility);
}

SystemAccessibilityPermissionGateway::~SystemAccessibilityPermissionGateway() = default;

std::unique_ptr<SystemAccessibilityPermissionGateway> SystemAccessibilityPermissionGateway::create_null(bool trusted)
{
    return create_null(QList<bool>{trusted});
}

std::unique_ptr<SystemAccessibilityPermissionGateway>
SystemAccessibilityPermissionGateway::create_null(const QList<bool> &trustReadings)
{
    return std::make_unique<SystemAccessibilityPermissionGateway>(
        std::make_shared<StubbedAccessibilityTrust>(trustReadings));
}

bool SystemAccessibilityPermissionGateway::isTrusted()
{
    return m_accessibility->isProcessTrusted();
}

void SystemAccessibilityPermissionGateway::requestTrustPrompt()
{
    if (m_promptTracker) {
        m_promptTracker->record();
    }
    m_accessibility->requestPrompt();
}

std::shared_ptr<AccessibilityPromptTracker> SystemAccessibilityPermissionGateway::track_promptRequests()
{
    if (!m_promptTracker) {
        m_promptTracker = std::make_shared<AccessibilityPromptTracker>();
    }
    return m_promptTracker;
}

} // namespace QuilletKit
