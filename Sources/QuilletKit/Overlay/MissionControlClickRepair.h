#pragma once

#include <QPointF>

namespace QuilletKit {

// A swallowed click that Mission Control would mishandle, to be redone by the interaction session.
// Both locations are raw: global display coordinates, origin top-left of the main display, y down.
struct MissionControlClickRepair
{
    enum class Activation {
        none,
        // The click was on the Dock: the Dock item under it is pressed when the interaction session ends.
        dockItem,
    };

    // Where the user clicked.
    QPointF sourceRawLocation;
    // The centre of the thumbnail of the display's first ordinary desktop.
    QPointF desktopRawLocation;
    Activation activation = Activation::none;

    friend bool operator==(const MissionControlClickRepair &, const MissionControlClickRepair &) = default;
};

} // namespace QuilletKit
