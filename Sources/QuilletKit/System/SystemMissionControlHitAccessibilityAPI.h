#pragma once

#include "QuilletKit/MissionControl/MissionControlHitAccessibilityAPI.h"
#include "QuilletKit/System/SystemAccessibility.h"

#include "PlatformHost/Accessibility.h"
#include "PlatformHost/SimulatedDesktop.h"

namespace QuilletKit {

// The window manager's accessibility as the hit reader asks it; `desktop` must outlive it.
class SystemMissionControlHitAccessibilityAPI final : public MissionControlHitAccessibilityAPI
{
public:
    explicit SystemMissionControlHitAccessibilityAPI(PlatformHost::SimulatedDesktop &desktop)
        : m_desktop(desktop)
    {}

    std::optional<AccessibilityElementHandle> application() override
    {
        return SystemAccessibility::application(m_desktop, QStringLiteral("com.apple.WindowManager"));
    }

    int copyElementAtPosition(const AccessibilityElementHandle &application, float x, float y,
                              AccessibilityElementHandle *element) override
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

    AccessibilityAttributeResult copyAttributeValue(const AccessibilityElementHandle &element,
                                                    const QString &attribute) override
    {
        return SystemAccessibility::copyAttributeValue(m_desktop.accessibility(), element, attribute);
    }

private:
    PlatformHost::SimulatedDesktop &m_desktop;
};

} // namespace QuilletKit
