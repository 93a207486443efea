#pragma once

#include "PlatformHost/AttributeAnswer.h"
#include "PlatformHost/Element.h"
#include "PlatformHost/Value.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace PlatformHost {

class SimulatedDesktop;

// The accessibility interface of the simulated desktop, shaped like the platform's calls: an application element
// per process, attribute reads and attribute names that answer an error code and maybe a value, element at a
// position, element hashes, the trust checks, and unpacking of geometric values. Coordinates are accessibility
// coordinates (top-left of the first display's full frame, y down).
//
// Every call is safe from any thread and answers at once. While the process is not trusted, every element call
// answers "API disabled". Elements of a process that is not running answer "cannot complete", elements that no
// longer exist "invalid element", attributes an element does not have "attribute unsupported".
class Accessibility
{
public:
    explicit Accessibility(SimulatedDesktop &desktop);

    // The options key of `isProcessTrustedWithOptions` that asks for the prompt.
    static QString trustedCheckOptionPrompt();

    Element createApplication(qint32 pid) const { return Element{pid, 0}; }
    // Clears `value`, then fills it when the answer carries one.
    AXError copyAttributeValue(const Element &element, const QString &attribute, std::optional<Value> *value) const;
    // An array of texts, in the element's order.
    AXError copyAttributeNames(const Element &element, std::optional<Value> *names) const;
    // The window manager answers for Mission Control whichever process serves its tree; any other application
    // searches its own elements.
    AXError copyElementAtPosition(const Element &application, float x, float y, std::optional<Element> *element) const;
    // "AXPress" on a Dock item (recorded, see Dock), a desktop thumbnail (switches to it and closes Mission Control)
    // or Mission Control's add button; any other action or element answers "action unsupported".
    AXError performAction(const Element &element, const QString &action) const;

    bool isProcessTrusted() const;
    // With the prompt option set to true while untrusted, the host counts a prompt (see SimulatedDesktop).
    bool isProcessTrustedWithOptions(const ValueMap &options) const;

    // Stable for an element while it lives, distinct between elements unless scripted otherwise.
    quint64 hash(const Element &element) const;

    static TypeId elementTypeId() { return TypeId::Element; }
    static TypeId valueTypeId() { return TypeId::AXValue; }
    static AXValueType valueGetType(const Value &value) { return value.axValueType(); }
    // False, leaving the output alone, when the value is not of that kind.
    static bool valueGetValue(const Value &value, AXValueType type, QPointF *point);
    static bool valueGetValue(const Value &value, AXValueType type, QSizeF *size);
    static bool valueGetValue(const Value &value, AXValueType type, QRectF *rect);

private:
    SimulatedDesktop &m_desktop;
};

} // namespace PlatformHost
