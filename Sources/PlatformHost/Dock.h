#pragma once

#include "PlatformHost/OutputTracker.h"
#include "PlatformHost/Scenario.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace PlatformHost {

class SimulatedDesktop;

// Where the Dock and its items are, in accessibility coordinates (top-left of the first display, y down): a strip
// across the bottom of its display and the items centred in it. Empty while the Dock is hidden.
struct DockLayout
{
    struct Item
    {
        int index = 0;
        HostDockItem item;
        QRectF frame;
    };

    QRectF strip;
    QList<Item> items;

    static DockLayout compute(const Scenario &scenario);
    std::optional<int> itemAt(const QPointF &point) const;
};

// One press of a Dock item: by a click that reached the Dock, or through accessibility ("AXPress").
struct DockPress
{
    int index = 0;
    HostDockItem item;
    bool viaAccessibility = false;

    friend bool operator==(const DockPress &, const DockPress &) = default;
};

// The Dock as the input side sees it: its strip takes clicks, its items are accessibility elements of the Dock
// application ("dock.list" with one "AXDockItem" per item, identifiers "dock.item.<index>"), and pressing one is
// recorded rather than opening anything. Pressing an item while Mission Control is open closes it, as opening an
// application from the Dock does. Main thread.
class Dock
{
public:
    explicit Dock(SimulatedDesktop &desktop);

    DockLayout layout() const;
    void press(int index, bool viaAccessibility);

    std::shared_ptr<OutputTracker<DockPress>> track_presses() { return m_presses.track(); }

private:
    SimulatedDesktop &m_desktop;
    OutputTrackers<DockPress> m_presses;
};

} // namespace PlatformHost
