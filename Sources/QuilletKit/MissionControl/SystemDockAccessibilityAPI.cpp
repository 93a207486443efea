/*
 * Adapts the platform host's accessibility and workspace services to the kit's accessibility
 * interface. Platform elements travel inside handles as PlatformElementReference, and each call
 * unwraps them again, answering invalidElement for a handle of any other kind. Attribute values
 * are converted recursively into kit values up to a fixed depth. Screen lists come from a screen
 * source built on the same simulated desktop.
 */
#include "QuilletKit/MissionControl/SystemDockAccessibilityAPI.h"

#include "PlatformHost/Accessibility.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "PlatformHost/Workspace.h"

namespace QuilletKit {

namespace {

class PlatformElementReference final : public AccessibilityElementHandle::Reference
{
public:
    explicit PlatformElementReference(const PlatformHost::Element &element)
        : m_element(element)
    {}

    const PlatformHost::Element &element() const { return m_element; }

    bool refersToSameElement(const Reference &other) const override
    {
        const auto *platform = dynamic_cast<const PlatformElementReference *>(&other);
        // Equality of the wrapped platform elements decides whether two references match, and a
        // reference of another kind never matches.
        return platform && platform->m_element == m_element;
    }
    quint64 identityHash() const override { return PlatformHost::qHash(m_element); }

private:
    PlatformHost::Element m_element;
};

AccessibilityElementHandle handle(const PlatformHost::Element &element)
{
    return AccessibilityElementHandle(std::make_shared<PlatformElementReference>(element));
}

// Values nest only a few levels in practice; anything deeper from the other process is not followed.
constexpr int maximumValueDepth = 32;

AccessibilityValue kitValue(const PlatformHost::Value &value, int depth = 0)
{
    using PlatformHost::TypeId;
    // Past 32 nested levels the value becomes a marker and is not followed, which bounds the
    // recursion on any input.
    if (depth > maximumValueDepth) {
        return AccessibilityValue::other(QStringLiteral("nested too deeply"));
    }
    switch (value.typeId()) {
    case TypeId::Boolean:
        return AccessibilityValue::fromBool(*value.toBool());
    case TypeId::Number: {
        // A whole number that fits stays an integer; anything else is a real.
        const std::optional<qint64> whole = value.toInt64();
        const double real = value.toDouble().value_or(0);
        // Both readings must agree: if the double differs from the integer reading, the number
        // becomes a real, and a missing double reading counts as 0.
        if (whole && double(*whole) == real) {
            return AccessibilityValue::fromInteger(*whole);
        }
        return AccessibilityValue::fromReal(real);
    }
    case TypeId::String:
        return AccessibilityValue::fromText(*value.toString());
    case TypeId::Array: {
        QList<AccessibilityValue> items;
        const PlatformHost::ValueList list = *value.toList();
        items.reserve(list.size());
        for (const PlatformHost::Value &item : list) {
            items.append(kitValue(item, depth + 1));
        }
        return AccessibilityValue::fromArray(std::move(items));
    }
    case TypeId::Dictionary: {
        QMap<QString, AccessibilityValue> entries;
        const PlatformHost::ValueMap map = *value.toMap();
        // The kit map orders entries by key, whatever order the platform map used.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            entries.insert(it.key(), kitValue(it.value(), depth + 1));
        }
        return AccessibilityValue::fromDictionary(std::move(entries));
    }
    case TypeId::Element:
        return AccessibilityValue::fromElement(handle(*value.toElement()));
    case TypeId::AXValue: {
        QPointF point;
        QSizeF size;
        QRectF rect;
        // The value is tried as a point, then a size, then a rect, and the first extraction that
        // succeeds decides. Any other kind keeps its debug text.
        const PlatformHost::AXValueType type = PlatformHost::Accessibility::valueGetType(value);
        if (PlatformHost::Accessibility::valueGetValue(value, type, &point)) {
            return AccessibilityValue::fromPoint(point);
        }
        if (PlatformHost::Accessibility::valueGetValue(value, type, &size)) {
            return AccessibilityValue::fromSize(size);
        }
        if (PlatformHost::Accessibility::valueGetValue(value, type, &rect)) {
            return AccessibilityValue::fromRect(rect);
        }
        return AccessibilityValue::other(value.debugText());
    }
    // Null, UUID and application values have no kit counterpart and fall through to the debug text
    // below.
    case TypeId::Null:
    case TypeId::Uuid:
    case TypeId::Application:
        break;
    }
    return AccessibilityValue::other(value.debugText());
}

AccessibilityAttributeResult kitResult(PlatformHost::AXError error, const std::optional<PlatformHost::Value> &value)
{
    // The platform error is returned next to any value, and a value that came back is converted
    // whatever the error.
    return {error, value ? std::optional(kitValue(*value)) : std::nullopt};
}

} // namespace

SystemDockAccessibilityAPI::SystemDockAccessibilityAPI(PlatformHost::SimulatedDesktop &desktop)
    : m_desktop(desktop)
    , m_screens(desktop)
{}

std::optional<PlatformHost::Element>
SystemDockAccessibilityAPI::platformElement(const AccessibilityElementHandle &element)
{
    if (const auto *platform = dynamic_cast<const PlatformElementReference *>(element.reference())) {
        return platform->element();
    }
    return std::nullopt;
}

quint64 SystemDockAccessibilityAPI::hash(const AccessibilityElementHandle &element)
{
    // A platform handle is hashed by the accessibility service, not by its reference's qHash. A
    // handle of any other kind falls back to its own identity hash.
    if (const std::optional<PlatformHost::Element> platform = platformElement(element)) {
        return m_desktop.accessibility().hash(*platform);
    }
    return element.identityHash();
}

QList<IdentifiedScreen> SystemDockAccessibilityAPI::screenFrames()
{
    // false asks the screen source for visible frames rather than full frames.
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
    // The first running application with a matching bundle identifier wins, and each call creates
    // a new application element for its process. If none matches, a null handle is answered.
    for (const PlatformHost::RunningApplication &running : m_desktop.workspace().runningApplications()) {
        if (running.bundleIdentifier == bundleIdentifier) {
            return handle(m_desktop.accessibility().createApplication(running.pid));
        }
    }
    return {};
}

AccessibilityAttributeResult SystemDockAccessibilityAPI::copyAttributeValue(const AccessibilityElementHandle &element,
                                                                            const QString &attribute)
{
    const std::optional<PlatformHost::Element> platform = platformElement(element);
    if (!platform) {
        // A handle that was not made here never reaches the platform service.
        return {AccessibilityError::invalidElement, std::nullopt};
    }
    std::optional<PlatformHost::Value> value;
    const PlatformHost::AXError error = m_desktop.accessibility().copyAttributeValue(*platform, attribute, &value);
    return kitResult(error, value);
}

AccessibilityAttributeResult SystemDockAccessibilityAPI::copyAttributeNames(const AccessibilityElementHandle &element)
{
    const std::optional<PlatformHost::Element> platform = platformElement(element);
    if (!platform) {
        return {AccessibilityError::invalidElement, std::nullopt};
    }
    std::optional<PlatformHost::Value> names;
    const PlatformHost::AXError error = m_desktop.accessibility().copyAttributeNames(*platform, &names);
    return kitResult(error, names);
}

} // namespace QuilletKit
