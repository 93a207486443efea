#include "QuilletKit/System/SystemMissionControlHitAccessibilityAPI.h"

#include "QuilletKit/System/SystemAccessibility.h"

#include "PlatformHost/Accessibility.h"
#include "PlatformHost/SimulatedDesktop.h"

namespace QuilletKit {

SystemMissionControlHitAccessibilityAPI::SystemMissionControlHitAccessibilityAPI(
    PlatformHost::SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

std::optional<AccessibilityElementHandle> SystemMissionControlHitAccessibilityAPI::application()
{
    return SystemAccessibility::application(m_desktop, QStringLiteral("com.apple.WindowManager"));
}

int SystemMissionControlHitAccessibilityAPI::copyElementAtPosition(const AccessibilityElementHandle &application,
                                                                   float x, float y,
                                                                   AccessibilityElementHandle *element)
{
    const std::optional<PlatformHost::Element> systemApplication = SystemAccessibility::element(application);
    if (!systemApplication) {
        return AccessibilityError::invalidElement;
    }
    const PlatformHost::Accessibility &accessibility = m_desktop.accessibility();
    std::optional<PlatformHost::Element> found;
    const int error = accessibility.copyElementAtPosition(*systemApplication, x, y, &found);
    if (found) {
        *element = SystemAccessibility::handle(accessibility, *found);
    }
    return error;
}

AccessibilityAttributeResult
SystemMissionControlHitAccessibilityAPI::copyAttributeValue(const AccessibilityElementHandle &element,
                                                            const QString &attribute)
{
    return SystemAccessibility::copyAttributeValue(m_desktop.accessibility(), element, attribute);
}

} // namespace QuilletKit
