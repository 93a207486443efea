/*
 * Derives a label's rectangles in a chain: the panel from the thumbnail and the metrics, then the
 * text, toggle and tray from that panel, all from OverlayRowLayout's fixed sizes.
 */
#include "QuilletKit/Overlay/OverlayGeometry.h"

#include "QuilletKit/Overlay/OverlayRowLayout.h"

#include <algorithm>

namespace QuilletKit::OverlayGeometry {

using namespace OverlayRowLayout;

QRectF panelFrame(const QRectF &thumbnail, const OverlayLayoutMetrics &metrics)
{
    // A 300-wide thumbnail gives min(240, 292) = 240, and a 200-wide one gives 192. With height 27
    // and overlap 27, y equals the thumbnail's bottom, so the panel lies over its bottom strip.
    const qreal width = std::min(maximumPanelWidth, thumbnail.width() - 2 * thumbnailSideInset);
    return QRectF(thumbnail.center().x() - width / 2, thumbnail.y() - metrics.panelHeight + metrics.bottomAnchorOverlap,
                  width, metrics.panelHeight);
}

QRectF textFrame(const QRectF &panel, const OverlayLayoutMetrics &metrics)
{
    // A 240 panel leaves 240 − 24 − 16 − 20 = 180; a narrower panel can go below zero, which is
    // clamped to 0.
    const qreal width = panel.width() - 2 * horizontalPadding - controlSpacing - editToggleHitWidth;
    return QRectF(panel.x() + horizontalPadding, panel.y() + metrics.verticalPadding, std::max<qreal>(width, 0),
                  metrics.rowHeight);
}

QRectF editToggleFrame(const QRectF &panel)
{
    // The toggle's column spans the panel's full height, 12 in from its right edge.
    return QRectF(panel.x() + panel.width() - horizontalPadding - editToggleHitWidth, panel.y(), editToggleHitWidth,
                  panel.height());
}

QRectF colorTrayFrame(const QRectF &panel)
{
    // The tray's top lies 6 below the panel's bottom. At 276 wide it is wider than any panel,
    // centred on it.
    return QRectF(panel.center().x() - colorTrayWidth / 2, panel.y() - colorTrayGap - colorTrayHeight, colorTrayWidth,
                  colorTrayHeight);
}

} // namespace QuilletKit::OverlayGeometry
