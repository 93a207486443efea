#pragma once

#include "QuilletKit/MissionControl/DockAccessibilityAPI.h"
#include "QuilletKit/System/AppKitScreenSource.h"

namespace PlatformHost {
class SimulatedDesktop;
}

namespace QuilletKit {

// The snapshot reader's accessibility side on the system: the workspace's running applications, the platform's
// attribute reads and element hashes, and the system's screens. Stateless and safe from any thread; the desktop
// must outlive it.
class SystemDockAccessibilityAPI final : public DockAccessibilityAPI
{
public:
    explicit SystemDockAccessibilityAPI(PlatformHost::SimulatedDesktop &desktop);

    quint64 hash(const AccessibilityElementHandle &element) override;
    QList<IdentifiedScreen> screenFrames() override;
    QList<IdentifiedScreen> fullScreenFrames() override;
    QMap<QString, QString> screenNames() override;
    AccessibilityElementHandle application(const QString &bundleIdentifier) override;
    AccessibilityAttributeResult copyAttributeValue(const AccessibilityElementHandle &element,
                                                    const QString &attribute) override;
    AccessibilityAttributeResult copyAttributeNames(const AccessibilityElementHandle &element) override;

private:
    PlatformHost::SimulatedDesktop &m_desktop;
    AppKitScreenSource m_screens;
};

} // namespace QuilletKit
