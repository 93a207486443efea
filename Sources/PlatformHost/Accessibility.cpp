/*
 * Passes the platform-shaped accessibility calls on to the simulated desktop, which decides every
 * answer. This layer checks each out-parameter, clears it before asking, and copies back whatever
 * the desktop answers. It also turns the platform's argument shapes into the desktop's: two floats
 * into a point, an options map into a prompt flag. The geometric unpacking is static and never
 * touches the desktop.
 */
#include "PlatformHost/Accessibility.h"

#include "PlatformHost/SimulatedDesktop.h"

namespace PlatformHost {

namespace {

template<typename T>
bool unpack(const Value &value, AXValueType type, const std::optional<T> &unpacked, T *output)
{
    // The declared kind and the conversion must both succeed. A value of the right kind whose
    // conversion yields nothing still fails and writes nothing.
    if (!output || value.axValueType() != type || !unpacked) {
        return false;
    }
    *output = *unpacked;
    return true;
}

} // namespace

Accessibility::Accessibility(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

QString Accessibility::trustedCheckOptionPrompt()
{
    return QStringLiteral("AXTrustedCheckOptionPrompt");
}

AXError Accessibility::copyAttributeValue(const Element &element, const QString &attribute,
                                          std::optional<Value> *value) const
{
    if (!value) {
        return AXErrorCode::IllegalArgument;
    }
    // Clearing first means a failing answer never leaves the value from an earlier call in the
    // caller's optional.
    value->reset();
    const AttributeAnswer answer = m_desktop.readAttribute(element, attribute);
    *value = answer.value;
    return answer.error;
}

AXError Accessibility::copyAttributeNames(const Element &element, std::optional<Value> *names) const
{
    if (!names) {
        return AXErrorCode::IllegalArgument;
    }
    names->reset();
    const AttributeAnswer answer = m_desktop.readAttributeNames(element);
    *names = answer.value;
    return answer.error;
}

AXError Accessibility::copyElementAtPosition(const Element &application, float x, float y,
                                             std::optional<Element> *element) const
{
    if (!element) {
        return AXErrorCode::IllegalArgument;
    }
    element->reset();
    const AttributeAnswer answer = m_desktop.elementAtPosition(application, QPointF(x, y));
    // An answer without a value leaves the element empty, but the desktop's error code is still
    // returned.
    if (answer.value) {
        *element = answer.value->toElement();
    }
    return answer.error;
}

AXError Accessibility::performAction(const Element &element, const QString &action) const
{
    return m_desktop.performAction(element, action);
}

bool Accessibility::isProcessTrusted() const
{
    return m_desktop.isProcessTrusted();
}

bool Accessibility::isProcessTrustedWithOptions(const ValueMap &options) const
{
    // When the entry gives no boolean, no prompt is asked for.
    const bool prompt = options.value(trustedCheckOptionPrompt()).toBool().value_or(false);
    return m_desktop.checkTrust(prompt);
}

quint64 Accessibility::hash(const Element &element) const
{
    return m_desktop.elementHash(element);
}

bool Accessibility::valueGetValue(const Value &value, AXValueType type, QPointF *point)
{
    return unpack(value, type, value.toPoint(), point);
}

bool Accessibility::valueGetValue(const Value &value, AXValueType type, QSizeF *size)
{
    return unpack(value, type, value.toSize(), size);
}

bool Accessibility::valueGetValue(const Value &value, AXValueType type, QRectF *rect)
{
    return unpack(value, type, value.toRect(), rect);
}

} // namespace PlatformHost
