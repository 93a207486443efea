#pragma once

#include "QuilletKit/Overlay/Debug/MissionControlDebugOverlayInteractionRegion.h"
#include "QuilletKit/Overlay/Debug/MissionControlDebugOverlayNode.h"

#include <QList>
#include <QRectF>

namespace QuilletKit {

// What the Mission Control debug overlay draws: the nodes the strip reader considered, the strip frames it
// found and the labels' pointer regions. Never produced in the shipped product.
struct MissionControlDebugOverlaySnapshot
{
    QList<MissionControlDebugOverlayNode> nodes;
    QList<QRectF> stripFrames;
    QList<MissionControlDebugOverlayInteractionRegion> interactionRegions;

    friend bool operator==(const MissionControlDebugOverlaySnapshot &,
                           const MissionControlDebugOverlaySnapshot &) = default;
};

} // namespace QuilletKit
