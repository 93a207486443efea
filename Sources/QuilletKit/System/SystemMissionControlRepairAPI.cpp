#include "QuilletKit/System/SystemMissionControlRepairAPI.h"

#include "QuilletKit/System/SystemAccessibility.h"

#include "PlatformHost/SimulatedDesktop.h"

namespace QuilletKit {

SystemMissionControlRepairAPI::SystemMissionControlRepairAPI(PlatformHost::SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

std::optional<MissionControlRepairTarget>
SystemMissionControlRepairAPI::captureTarget(const MissionControlClickRepair &repair)
{
    if (repair.activation != MissionControlClickRepair::Activation::dockItem) {
        return std::nullopt;
    }
    static const QString dockBundleIdentifier = QStringLiteral("com.apple.dock");
    for (const PlatformHost::RunningApplication &application : m_desktop.workspace().runningApplications()) {
        if (application.bundleIdentifier != dockBundleIdentifier) {
            continue;
        }
        PlatformHost::Accessibility &accessibility = m_desktop.accessibility();
        std::optional<PlatformHost::Element> element;
        const PlatformHost::AXError error = accessibility.copyElementAtPosition(
            accessibility.createApplication(application.pid), float(repair.sourceRawLocation.x()),
            float(repair.sourceRawLocation.y()), &element);
        if (error != PlatformHost::AXErrorCode::Success || !element) {
            return std::nullopt;
        }
        return MissionControlRepairTarget{SystemAccessibility::handle(accessibility, *element),
                                          MissionControlClickRepair::Activation::dockItem};
    }
    return std::nullopt;
}

std::optional<QPointF> SystemMissionControlRepairAPI::postDesktopClick(const QPointF &point)
{
    PlatformHost::EventServices &events = m_desktop.events();
    const std::optional<PlatformHost::EventSource> source =
        events.createSource(PlatformHost::EventSourceStateId::HIDSystem);
    const std::optional<PlatformHost::Event> down =
        events.createMouseEvent(source, PlatformHost::EventType::LeftMouseDown, point, PlatformHost::MouseButton::Left);
    const std::optional<PlatformHost::Event> up =
        events.createMouseEvent(source, PlatformHost::EventType::LeftMouseUp, point, PlatformHost::MouseButton::Left);
    if (!down || !up) {
        return std::nullopt;
    }
    // Unmarked: the pointer tap takes them for the user's own click.
    events.post(PlatformHost::TapLocation::HID, *down);
    events.post(PlatformHost::TapLocation::HID, *up);
    return point;
}

void SystemMissionControlRepairAPI::restorePointer(const QPointF &point)
{
    m_desktop.events().warpCursorPosition(point);
}

bool SystemMissionControlRepairAPI::activate(const MissionControlRepairTarget &target)
{
    const std::optional<PlatformHost::Element> element = SystemAccessibility::element(target.element);
    if (!element) {
        return false;
    }
    return m_desktop.accessibility().performAction(*element, QStringLiteral("AXPress")) ==
           PlatformHost::AXErrorCode::Success;
}

} // namespace QuilletKit
