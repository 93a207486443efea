#pragma once

#include "QuilletKit/MissionControl/MissionControlHitAccessibilityAPI.h"

namespace PlatformHost {
class SimulatedDesktop;
} // namespace PlatformHost

namespace QuilletKit {

// The window manager's accessibility as the hit reader asks it; `desktop` must outlive it.
class SystemMissionControlHitAccessibilityAPI final : public MissionControlHitAccessibilityAPI
{
public:
    explicit SystemMissionControlHitAccessibilityAPI(PlatformHost::SimulatedDesktop &desktop);

    std::optional<AccessibilityElementHandle> application() override;
    int copyElementAtPosition(const AccessibilityElementHandle &application, float x, float y,
                              AccessibilityElementHandle *element) override;
    AccessibilityAttributeResult copyAttributeValue(const AccessibilityElementHandle &element,
                                                    const QString &attribute) override;

private:
    PlatformHost::SimulatedDesktop &m_desktop;
};

} // namespace QuilletKit
