#include "QuilletKit/System/SystemDockAccessibilityAPI.h"

#include "QuilletKit/System/SystemAccessibility.h"

#include "PlatformHost/Accessibility.h"
#include "PlatformHost/SimulatedDesktop.h"

namespace QuilletKit {

SystemDockAccessibilityAPI::SystemDockAccessibilityAPI(PlatformHost::SimulatedDesktop &desktop)
    : m_desktop(desktop)
    , m_screens(desktop)
{}

quint64 SystemDockAccessibilityAPI::hash(const AccessibilityElementHandle &element)
{
    if (const std::optional<PlatformHost::Element> platform = SystemAccessibility::element(element)) {
        return m_desktop.accessibility().hash(*platform);
    }
    return element.identityHash();
}

QList<IdentifiedScreen> SystemDockAccessibilityAPI::screenFrames()
{
    return m_screens.identifiedScreens(false);
}

QList<IdentifiedScreen> SystemDockAccessibilityAPI::fullScreenFrames()
{
    return m_screens.identifiedScreens(true);
}

QMap<QString, QString> SystemDockAccessibilityAPI::screenNames()
{
    // Should two screens ever share an identifier, the first one's name stands.
    QMap<QString, QString> names;
    for (const IdentifiedScreen &screen : m_screens.identifiedScreens(false)) {
        if (!names.contains(screen.identifier)) {
            names.insert(screen.identifier, screen.name);
        }
    }
    return names;
}

AccessibilityElementHandle SystemDockAccessibilityAPI::application(const QString &bundleIdentifier)
{
    return SystemAccessibility::application(m_desktop, bundleIdentifier).value_or(AccessibilityElementHandle());
}

AccessibilityAttributeResult SystemDockAccessibilityAPI::copyAttributeValue(const AccessibilityElementHandle &element,
                                                                            const QString &attribute)
{
    return SystemAccessibility::copyAttributeValue(m_desktop.accessibility(), element, attribute);
}

AccessibilityAttributeResult SystemDockAccessibilityAPI::copyAttributeNames(const AccessibilityElementHandle &element)
{
    const std::optional<PlatformHost::Element> platform = SystemAccessibility::element(element);
    if (!platform) {
        return {AccessibilityError::invalidElement, std::nullopt};
    }
    const PlatformHost::Accessibility &accessibility = m_desktop.accessibility();
    std::optional<PlatformHost::Value> names;
    const PlatformHost::AXError error = accessibility.copyAttributeNames(*platform, &names);
    return {error, names ? std::optional(SystemAccessibility::value(accessibility, *names)) : std::nullopt};
}

} // namespace QuilletKit
