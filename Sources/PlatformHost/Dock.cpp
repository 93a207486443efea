/*
 * Computes where the Dock strip and its items are drawn from the scenario, and records item
 * presses. Dock::layout recomputes from a fresh copy of the desktop's scenario on every call, so
 * it always follows the current scenario. Dock::press checks the index against that same scenario
 * before recording.
 */
#include "PlatformHost/Dock.h"

#include "PlatformHost/Geometry.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <cmath>

namespace PlatformHost {

namespace {

constexpr qreal itemMargin = 6;
constexpr qreal itemGap = 8;

} // namespace

DockLayout DockLayout::compute(const Scenario &scenario)
{
    DockLayout layout;
    const HostDock &dock = scenario.dock;
    // A Dock height of zero or less, or a display index outside the list, leaves both the strip
    // and the items empty.
    if (dock.height <= 0 || dock.display < 0 || dock.display >= scenario.displays.size()) {
        return layout;
    }
    const QRectF &first = scenario.displays.first().frame;
    // Turns the display frame into y-down coordinates measured from the bottom edge of the first
    // display.
    const QRectF display = flipped(scenario.displays.at(dock.display).frame, first.y() + first.height());
    // A Dock taller than its display is cut down to the display's height.
    const qreal height = std::min(dock.height, display.height());
    layout.strip = QRectF(display.left(), display.bottom() - height, display.width(), height);
    const int count = int(dock.items.size());
    if (count == 0) {
        return layout;
    }
    const qreal side = std::max(1.0, height - 2 * itemMargin);
    const qreal rowWidth = count * side + (count - 1) * itemGap;
    // Centres the row and rounds its left edge. With a height of 70 and three items, each side is
    // 58, the row is 3*58+2*8 = 190 wide, and on a 1440-wide display at x 0 the items start at
    // 625, 691 and 757.
    const qreal left = std::round(layout.strip.center().x() - rowWidth / 2);
    for (int i = 0; i < count; ++i) {
        layout.items.append(Item{i, dock.items.at(i),
                                 QRectF(left + i * (side + itemGap), layout.strip.top() + itemMargin, side, side)});
    }
    return layout;
}

std::optional<int> DockLayout::itemAt(const QPointF &point) const
{
    for (const Item &item : items) {
        // Frames never overlap, so the first hit is the only one; a point on the strip between
        // items gives none.
        if (item.frame.contains(point)) {
            return item.index;
        }
    }
    return std::nullopt;
}

Dock::Dock(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

DockLayout Dock::layout() const
{
    return DockLayout::compute(m_desktop.scenario());
}

void Dock::press(int index, bool viaAccessibility)
{
    // The index is checked against a copy of the current scenario, so a press on an item that has
    // since been removed is ignored.
    const Scenario scenario = m_desktop.scenario();
    if (index < 0 || index >= scenario.dock.items.size()) {
        return;
    }
    m_presses.record(DockPress{index, scenario.dock.items.at(index), viaAccessibility});
    m_desktop.closeMissionControl();
}

} // namespace PlatformHost
