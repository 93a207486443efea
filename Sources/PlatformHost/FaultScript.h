#pragma once

#include "PlatformHost/AttributeAnswer.h"
#include "PlatformHost/Element.h"
#include "PlatformHost/Value.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>

namespace PlatformHost {

class SimulatedDesktop;

// A node added under an element. The frame is in accessibility coordinates; "AXPosition", "AXSize" and "AXFrame"
// follow from it. `attributes` come after the standard ones, in order.
struct ScriptedNode
{
    QString role = QStringLiteral("AXGroup");
    std::optional<QString> identifier;
    std::optional<QString> title;
    std::optional<QRectF> frame;
    QList<std::pair<QString, Value>> attributes;
};

// What an element-at-position call answers inside a scripted region.
struct HitAnswer
{
    AXError error = AXErrorCode::Success;
    std::optional<Element> element;
};

// Faults a test (or the host's controls) scripts into the simulated services: answers the real platform gives
// under strain or on other machines. Call on the main thread. Window-server faults, event faults and the hit map
// last until cleared; the accessibility faults on elements, and scripted nodes, last until Mission Control closes (its
// elements die with it) or are cleared.
class FaultScript
{
public:
    explicit FaultScript(SimulatedDesktop &desktop);

    // The window server's framework cannot be opened, or lacks one function.
    void setSpacesFrameworkAvailable(bool available);
    void setSpacesSymbolAvailable(const QString &symbol, bool available);
    // Serve exactly this (none: no data) in place of the Spaces inventory or the active menu-bar display.
    void setManagedDisplaySpacesAnswer(const std::optional<Value> &answer);
    void clearManagedDisplaySpacesAnswer();
    void setActiveMenuBarDisplayAnswer(const std::optional<Value> &answer);
    void clearActiveMenuBarDisplayAnswer();

    // Every read of the attribute answers this, instead of the element's own value.
    void setAttributeAnswer(const Element &element, const QString &attribute, const AttributeAnswer &answer);
    // The next reads answer these, one each, before the element's own value (or its set answer) returns: how the
    // children of a node come to differ between two reads.
    void scriptAttributeAnswers(const Element &element, const QString &attribute,
                                const QList<AttributeAnswer> &answers);
    void setAttributeNamesAnswer(const Element &element, const AttributeAnswer &answer);
    // Two elements given one hash collide, as distinct elements may on the platform.
    void setElementHash(const Element &element, quint64 hash);
    // Element-at-position answers this for points in the region (accessibility coordinates); the first region
    // added that contains the point wins.
    void setHitAnswer(const QRectF &region, const HitAnswer &answer);
    void clearHitAnswers();
    // None when the parent no longer exists.
    std::optional<Element> appendNode(const Element &parent, const ScriptedNode &node);
    // A chain of `depth` nested groups sharing the parent's frame (so hit tests descend into it); answers the
    // innermost.
    std::optional<Element> appendChain(const Element &parent, int depth);
    // The element's children then include its ancestor: a reader that walks children without a guard never ends.
    void addCycle(const Element &element, const Element &ancestor);
    // Every accessibility fault, scripted node and the hit map.
    void clearAccessibilityFaults();

    // Event sources, new events (mouse, keyboard, the pointer read) or copies of events cannot be made.
    void setEventSourceCreationFails(bool fails);
    void setEventCreationFails(bool fails);
    void setEventCopyFails(bool fails);

private:
    SimulatedDesktop &m_desktop;
};

} // namespace PlatformHost
