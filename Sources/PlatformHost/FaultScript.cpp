/*
 * Injects faults into the simulated desktop by writing straight into the state of its services.
 * Window-server faults take the window server's own mutex and change its framework flag, its set
 * of missing symbols and its two served answers. Accessibility faults take the desktop's mutex and
 * pass each request to its element tree. Event faults are three plain flags on the event services,
 * set without a lock.
 */
#include "PlatformHost/FaultScript.h"

#include "PlatformHost/SimulatedDesktop.h"

namespace PlatformHost {

FaultScript::FaultScript(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

void FaultScript::setSpacesFrameworkAvailable(bool available)
{
    WindowServer &server = m_desktop.windowServer();
    QMutexLocker locker(&server.m_mutex);
    server.m_frameworkAvailable = available;
}

void FaultScript::setSpacesSymbolAvailable(const QString &symbol, bool available)
{
    WindowServer &server = m_desktop.windowServer();
    QMutexLocker locker(&server.m_mutex);
    if (available) {
        server.m_missingSymbols.remove(symbol);
    } else {
        // The set keeps each symbol once, so marking a symbol missing twice and then available
        // once makes it available again.
        server.m_missingSymbols.insert(symbol);
    }
}

void FaultScript::setManagedDisplaySpacesAnswer(const std::optional<Value> &answer)
{
    WindowServer &server = m_desktop.windowServer();
    QMutexLocker locker(&server.m_mutex);
    // emplace fills the slot even when the argument is none, so "serve no data" stays distinct
    // from "no scripted answer"; only the clear call empties the slot and restores the real
    // inventory.
    server.m_inventoryAnswer.emplace(answer);
}

void FaultScript::clearManagedDisplaySpacesAnswer()
{
    WindowServer &server = m_desktop.windowServer();
    QMutexLocker locker(&server.m_mutex);
    server.m_inventoryAnswer.reset();
}

void FaultScript::setActiveMenuBarDisplayAnswer(const std::optional<Value> &answer)
{
    WindowServer &server = m_desktop.windowServer();
    QMutexLocker locker(&server.m_mutex);
    // As with the inventory, a none argument still fills the slot and means "answer no data", not
    // "answer normally".
    server.m_activeDisplayAnswer.emplace(answer);
}

void FaultScript::clearActiveMenuBarDisplayAnswer()
{
    WindowServer &server = m_desktop.windowServer();
    QMutexLocker locker(&server.m_mutex);
    server.m_activeDisplayAnswer.reset();
}

void FaultScript::setAttributeAnswer(const Element &element, const QString &attribute, const AttributeAnswer &answer)
{
    QMutexLocker locker(&m_desktop.m_mutex);
    m_desktop.m_tree.setAnswer(element, attribute, answer);
}

void FaultScript::scriptAttributeAnswers(const Element &element, const QString &attribute,
                                         const QList<AttributeAnswer> &answers)
{
    QMutexLocker locker(&m_desktop.m_mutex);
    m_desktop.m_tree.scriptAnswers(element, attribute, answers);
}

void FaultScript::setAttributeNamesAnswer(const Element &element, const AttributeAnswer &answer)
{
    QMutexLocker locker(&m_desktop.m_mutex);
    m_desktop.m_tree.setNamesAnswer(element, answer);
}

void FaultScript::setElementHash(const Element &element, quint64 hash)
{
    QMutexLocker locker(&m_desktop.m_mutex);
    m_desktop.m_tree.setHash(element, hash);
}

void FaultScript::setHitAnswer(const QRectF &region, const HitAnswer &answer)
{
    QMutexLocker locker(&m_desktop.m_mutex);
    m_desktop.m_tree.addHitAnswer(region, answer);
}

void FaultScript::clearHitAnswers()
{
    QMutexLocker locker(&m_desktop.m_mutex);
    m_desktop.m_tree.clearHitAnswers();
}

std::optional<Element> FaultScript::appendNode(const Element &parent, const ScriptedNode &node)
{
    QMutexLocker locker(&m_desktop.m_mutex);
    return m_desktop.m_tree.append(parent, node);
}

std::optional<Element> FaultScript::appendChain(const Element &parent, int depth)
{
    QMutexLocker locker(&m_desktop.m_mutex);
    // The frame is read once, before anything is appended, so every level gets the parent's frame;
    // if the parent is gone it is none.
    const std::optional<QRectF> frame = m_desktop.m_tree.frameOf(parent);
    std::optional<Element> innermost = parent;
    // The loop stops as soon as an append answers none, which happens when the element it appends
    // under no longer exists.
    for (int level = 0; level < depth && innermost; ++level) {
        ScriptedNode node;
        node.identifier = QStringLiteral("chain.%1").arg(level);
        node.frame = frame;
        // With depth 3 this appends chain.0 under the parent, chain.1 under chain.0 and chain.2
        // under chain.1, and innermost ends at chain.2.
        innermost = m_desktop.m_tree.append(*innermost, node);
    }
    // A depth of zero or less answers none rather than the parent itself.
    return depth > 0 ? innermost : std::nullopt;
}

void FaultScript::addCycle(const Element &element, const Element &ancestor)
{
    QMutexLocker locker(&m_desktop.m_mutex);
    // This is a snapshot: the fixed answer lists the children as they are now, so nodes appended
    // later do not show up in AXChildren.
    ValueList children;
    for (const Element &child : m_desktop.m_tree.children(element)) {
        children.append(Value(child));
    }
    children.append(Value(ancestor));
    // This replaces any answer set earlier on this element's AXChildren.
    m_desktop.m_tree.setAnswer(element, QStringLiteral("AXChildren"), AttributeAnswer::of(Value(children)));
}

void FaultScript::clearAccessibilityFaults()
{
    QMutexLocker locker(&m_desktop.m_mutex);
    m_desktop.m_tree.clearFaults();
    // The hit map is kept apart from the element faults in the tree, so it needs its own clear.
    m_desktop.m_tree.clearHitAnswers();
}

void FaultScript::setEventSourceCreationFails(bool fails)
{
    m_desktop.events().m_sourceCreationFails = fails;
}

void FaultScript::setEventCreationFails(bool fails)
{
    m_desktop.events().m_eventCreationFails = fails;
}

void FaultScript::setEventCopyFails(bool fails)
{
    m_desktop.events().m_eventCopyFails = fails;
}

} // namespace PlatformHost
