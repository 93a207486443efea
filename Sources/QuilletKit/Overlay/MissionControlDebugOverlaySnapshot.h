#pragma once

#include "QuilletKit/Overlay/MissionControlDebugOverlayInteractionRegion.h"
#include "QuilletKit/Overlay/MissionControlDebugOverlayNode.h"
#include "QuilletKit/Platform/ValueHashing.h"

#include <QList>
#include <QRectF>

#include <algorithm>

namespace QuilletKit {

// What the Mission Control debug overlay draws: the nodes the strip reader considered, the strip frames it
// found and the labels' pointer regions. Never produced in the shipped product.
struct MissionControlDebugOverlaySnapshot
{
    QList<MissionControlDebugOverlayNode> nodes;
    QList<QRectF> stripFrames;
    QList<MissionControlDebugOverlayInteractionRegion> interactionRegions;

    // Strip frames compare exactly, element by element.
    friend bool operator==(const MissionControlDebugOverlaySnapshot &a, const MissionControlDebugOverlaySnapshot &b)
    {
        return a.nodes == b.nodes && a.interactionRegions == b.interactionRegions &&
               std::equal(a.stripFrames.cbegin(), a.stripFrames.cend(), b.stripFrames.cbegin(), b.stripFrames.cend(),
                          [](const QRectF &x, const QRectF &y) { return exactlyEqual(x, y); });
    }
};

} // namespace QuilletKit
