#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/Overlay/MissionControlClickRepair.h"
#include "QuilletKit/Overlay/OverlayInteractionRegion.h"

#include <QPointF>

#include <variant>

namespace QuilletKit {

// What the pointer tap reports to the edit session. Locations are in AppKit screen coordinates.
namespace OverlayPointerEvents {

// A click on an armed region, reported on its mouse-up.
struct InteractionHit
{
    OverlayInteractionRegion region;
    friend bool operator==(const InteractionHit &, const InteractionHit &) = default;
};

// A tracked press on a thumbnail that moved and was released at `location`.
struct DesktopDragDrop
{
    DesktopIdentity identity;
    QPointF location;
    friend bool operator==(const DesktopDragDrop &, const DesktopDragDrop &) = default;
};

// A mouse-down outside every armed region and thumbnail.
struct OutsideStripMouseDown
{
    QPointF location;
    friend bool operator==(const OutsideStripMouseDown &, const OutsideStripMouseDown &) = default;
};

// A swallowed click that Mission Control would mishandle, to be redone.
struct RepairMissionControlClick
{
    MissionControlClickRepair repair;
    friend bool operator==(const RepairMissionControlClick &, const RepairMissionControlClick &) = default;
};

} // namespace OverlayPointerEvents

using OverlayPointerEvent =
    std::variant<OverlayPointerEvents::InteractionHit, OverlayPointerEvents::DesktopDragDrop,
                 OverlayPointerEvents::OutsideStripMouseDown, OverlayPointerEvents::RepairMissionControlClick>;

} // namespace QuilletKit
