/*
 * Bridges the platform accessibility layer to the kit's handles and values. A platform element is
 * wrapped with its hash in a reference that element() can unwrap again. application finds a
 * running application by bundle identifier and wraps its element. copyAttributeValue unwraps a
 * handle, reads one attribute and converts the result through nestedValue, which maps each
 * platform value type onto an AccessibilityValue and recurses into arrays and dictionaries up to a
 * fixed depth.
 */
#include "QuilletKit/System/SystemAccessibility.h"

#include "PlatformHost/Accessibility.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "PlatformHost/Value.h"
#include "PlatformHost/Workspace.h"

namespace QuilletKit::SystemAccessibility {

namespace {

// Equality is element equality, and the hash is fixed when the reference is made.
class ElementReference final : public AccessibilityElementHandle::Reference
{
public:
    ElementReference(const PlatformHost::Element &element, quint64 hash)
        : m_element(element)
        , m_hash(hash)
    {}

    bool refersToSameElement(const Reference &other) const override
    {
        // A reference of another class never counts as the same element, even with an equal hash.
        const auto *reference = dynamic_cast<const ElementReference *>(&other);
        return reference && reference->m_element == m_element;
    }
    quint64 identityHash() const override { return m_hash; }
    const PlatformHost::Element &element() const { return m_element; }

private:
    PlatformHost::Element m_element;
    quint64 m_hash;
};

// Values come from another process: nesting deeper than any real attribute's is not followed.
constexpr int deepestNesting = 32;

AccessibilityValue number(const PlatformHost::Value &value)
{
    // Integers keep every digit; a fractional or out-of-range number stays a real.
    const std::optional<qint64> integer = value.toInt64();
    const std::optional<double> real = value.toDouble();
    if (integer && real && double(*integer) == *real) {
        return AccessibilityValue::fromInteger(*integer);
    }
    return AccessibilityValue::fromReal(real.value_or(0.0));
}

AccessibilityValue nestedValue(const PlatformHost::Accessibility &accessibility, const PlatformHost::Value &value,
                               int depth)
{
    using PlatformHost::TypeId;
    // Depth is zero at the top value, so values 33 levels below it become this marker while
    // shallower siblings are still converted.
    if (depth > deepestNesting) {
        return AccessibilityValue::other(QStringLiteral("nested too deeply"));
    }
    switch (value.typeId()) {
    case TypeId::Boolean:
        return AccessibilityValue::fromBool(value.toBool().value_or(false));
    case TypeId::Number:
        return number(value);
    case TypeId::String:
        return AccessibilityValue::fromText(value.toString().value_or(QString()));
    case TypeId::Array: {
        QList<AccessibilityValue> values;
        // A container that cannot be read as one becomes empty instead of failing the whole value.
        const PlatformHost::ValueList list = value.toList().value_or(PlatformHost::ValueList());
        values.reserve(list.size());
        for (const PlatformHost::Value &entry : list) {
            values.append(nestedValue(accessibility, entry, depth + 1));
        }
        return AccessibilityValue::fromArray(std::move(values));
    }
    case TypeId::Dictionary: {
        QMap<QString, AccessibilityValue> entries;
        const PlatformHost::ValueMap map = value.toMap().value_or(PlatformHost::ValueMap());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            entries.insert(it.key(), nestedValue(accessibility, it.value(), depth + 1));
        }
        return AccessibilityValue::fromDictionary(std::move(entries));
    }
    case TypeId::Element:
        return AccessibilityValue::fromElement(SystemAccessibility::handle(accessibility, *value.toElement()));
    case TypeId::AXValue:
        // Tried as a point, then a size, then a rectangle; anything else falls through to the
        // debug text.
        if (const std::optional<QPointF> point = value.toPoint()) {
            return AccessibilityValue::fromPoint(*point);
        }
        if (const std::optional<QSizeF> size = value.toSize()) {
            return AccessibilityValue::fromSize(*size);
        }
        if (const std::optional<QRectF> rect = value.toRect()) {
            return AccessibilityValue::fromRect(*rect);
        }
        break;
    case TypeId::Null:
    case TypeId::Uuid:
    case TypeId::Application:
        break;
    }
    // Null, UUID, application and unrecognised AXValue entries keep only their debug text.
    return AccessibilityValue::other(value.debugText());
}

} // namespace

AccessibilityElementHandle handle(const PlatformHost::Accessibility &accessibility,
                                  const PlatformHost::Element &element)
{
    // The hash is taken once here, so identityHash never calls back into the accessibility layer.
    return AccessibilityElementHandle(std::make_shared<ElementReference>(element, accessibility.hash(element)));
}

std::optional<PlatformHost::Element> element(const AccessibilityElementHandle &handle)
{
    // A handle with another reference class yields no element.
    if (const auto *reference = dynamic_cast<const ElementReference *>(handle.reference())) {
        return reference->element();
    }
    return std::nullopt;
}

std::optional<AccessibilityElementHandle> application(PlatformHost::SimulatedDesktop &desktop,
                                                      const QString &bundleIdentifier)
{
    for (const PlatformHost::RunningApplication &running : desktop.workspace().runningApplications()) {
        // The first running application with the bundle identifier wins; with none there is no
        // handle.
        if (running.bundleIdentifier == bundleIdentifier) {
            const PlatformHost::Accessibility &accessibility = desktop.accessibility();
            return handle(accessibility, accessibility.createApplication(running.pid));
        }
    }
    return std::nullopt;
}

AccessibilityValue value(const PlatformHost::Accessibility &accessibility, const PlatformHost::Value &value)
{
    return nestedValue(accessibility, value, 0);
}

AccessibilityAttributeResult copyAttributeValue(const PlatformHost::Accessibility &accessibility,
                                                const AccessibilityElementHandle &element, const QString &attribute)
{
    const std::optional<PlatformHost::Element> systemElement = SystemAccessibility::element(element);
    if (!systemElement) {
        // A handle not made by handle() fails before anything is read.
        return {AccessibilityError::invalidElement, std::nullopt};
    }
    std::optional<PlatformHost::Value> read;
    const int error = accessibility.copyAttributeValue(*systemElement, attribute, &read);
    // The layer's error code is passed on as it is, with a converted value whenever one was read.
    if (!read) {
        return {error, std::nullopt};
    }
    return {error, value(accessibility, *read)};
}

} // namespace QuilletKit::SystemAccessibility
