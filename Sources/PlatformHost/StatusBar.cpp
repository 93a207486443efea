/*
 * Keeps the menu bar's status items and derives all geometry from the simulated desktop's current
 * scenario on each call, so no frame is cached. Items live in a vector of owners in creation
 * order. The setters only touch items the bar still holds, and every change that alters what is
 * drawn emits changed. Mouse events pair a press with the next release to call an item's action.
 */
#include "PlatformHost/StatusBar.h"

#include "PlatformHost/Geometry.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <algorithm>

namespace PlatformHost {

StatusBar::StatusBar(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{
    // The active display can change with the Spaces, and the screens with a new scenario.
    connect(&desktop, &SimulatedDesktop::spacesChanged, this, &StatusBar::changed);
    connect(&desktop, &SimulatedDesktop::screensChanged, this, &StatusBar::changed);
}

StatusBar::~StatusBar() = default;

// The scenario at creation time decides whether the item gets a button; a later scenario change
// does not add or remove one.
StatusItem *StatusBar::statusItem(qreal length)
{
    auto item = std::make_unique<StatusItem>();
    item->m_length = length;
    if (m_desktop.scenario().statusItemsHaveButtons) {
        item->m_button = std::make_unique<StatusBarButton>();
    }
    StatusItem *made = item.get();
    m_items.push_back(std::move(item));
    Q_EMIT changed();
    return made;
}

void StatusBar::removeStatusItem(StatusItem *item)
{
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [item](const auto &held) { return held.get() == item; });
    if (found == m_items.end()) {
        return;
    }
    // A pending press on the removed item is forgotten, so a later release cannot match a freed
    // pointer.
    if (m_pressed == item) {
        m_pressed = nullptr;
    }
    m_items.erase(found);
    Q_EMIT changed();
}

// Only the image changes the drawn bar, so only this setter emits changed.
void StatusBar::setImage(StatusItem *item, const QImage &image)
{
    if (holds(item) && item->m_button) {
        item->m_button->m_image = image;
        Q_EMIT changed();
    }
}

void StatusBar::setToolTip(StatusItem *item, const QString &toolTip)
{
    if (holds(item) && item->m_button) {
        item->m_button->m_toolTip = toolTip;
    }
}

void StatusBar::setAccessibilityLabel(StatusItem *item, const QString &label)
{
    if (holds(item) && item->m_button) {
        item->m_button->m_accessibilityLabel = label;
    }
}

void StatusBar::setAction(StatusItem *item, StatusBarButton::Action action)
{
    if (holds(item) && item->m_button) {
        item->m_button->m_action = std::move(action);
    }
}

QList<const StatusItem *> StatusBar::items() const
{
    QList<const StatusItem *> items;
    items.reserve(qsizetype(m_items.size()));
    for (const auto &item : m_items) {
        items.append(item.get());
    }
    return items;
}

QRectF StatusBar::frame() const
{
    const Scenario scenario = m_desktop.scenario();
    if (scenario.displays.isEmpty()) {
        return {};
    }
    const HostDisplay &display = scenario.displays.at(scenario.activeDisplay);
    // The inset is how far the full frame's y + height exceeds the visible frame's, clamped at 0.
    // A frame at y 0 with height 900 and a visible frame at y 0 with height 875 gives a 25-tall
    // bar.
    const qreal inset = std::max(0.0, (display.frame.y() + display.frame.height()) -
                                          (display.visibleFrame.y() + display.visibleFrame.height()));
    const QRectF screen = flipped(display.frame, m_desktop.primaryTop());
    return QRectF(screen.x(), screen.y(), screen.width(), inset);
}

QRectF StatusBar::screenFrame() const
{
    const Scenario scenario = m_desktop.scenario();
    if (scenario.displays.isEmpty()) {
        return {};
    }
    return flipped(scenario.displays.at(scenario.activeDisplay).frame, m_desktop.primaryTop());
}

// Walks the items from the bar's right edge leftwards, each taking its width off the running edge.
// With the bar's right at 1440, a 30-long item spans 1410 to 1440, and a following variable item
// with a 20-wide image spans 1390 to 1410.
QRectF StatusBar::itemFrame(const StatusItem *item) const
{
    const QRectF bar = frame();
    qreal right = bar.right();
    for (const auto &held : m_items) {
        qreal width = held->m_length;
        if (width < 0) {
            // A variable-length item without a button takes no width.
            width = held->m_button ? held->m_button->m_image.deviceIndependentSize().width() : 0;
        }
        if (held.get() == item) {
            return QRectF(right - width, bar.y(), width, bar.height());
        }
        right -= width;
    }
    return {};
}

// The first item in creation order whose frame holds the point wins; each check recomputes the
// frames from the right edge.
const StatusItem *StatusBar::itemAt(const QPointF &point) const
{
    for (const auto &item : m_items) {
        if (itemFrame(item.get()).contains(point)) {
            return item.get();
        }
    }
    return nullptr;
}

void StatusBar::handleMouse(const Event &event)
{
    if (event.type == EventType::MouseMoved) {
        Q_EMIT pointerMoved(event.location);
        return;
    }
    if (event.type == EventType::LeftMouseDown) {
        m_pressed = itemAt(event.location);
        return;
    }
    if (event.type != EventType::LeftMouseUp) {
        return;
    }
    // Taking the press out first clears it on every path, so each release ends the press whether
    // or not an action runs.
    const StatusItem *pressed = std::exchange(m_pressed, nullptr);
    if (!pressed || itemAt(event.location) != pressed || !pressed->m_button || !pressed->m_button->m_action) {
        return;
    }
    // A copy: the action may remove its own item.
    const StatusBarButton::Action action = pressed->m_button->m_action;
    action();
}

bool StatusBar::holds(const StatusItem *item) const
{
    return item &&
           std::any_of(m_items.cbegin(), m_items.cend(), [item](const auto &held) { return held.get() == item; });
}

} // namespace PlatformHost
