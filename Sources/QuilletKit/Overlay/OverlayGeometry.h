#pragma once

#include "QuilletKit/Overlay/OverlayLayoutMetrics.h"

#include <QRectF>

namespace QuilletKit {

// The rectangles of one overlay label, from a single rectangle, in AppKit screen coordinates (origin
// bottom-left of the first screen, y up: a QRectF's y() is its bottom edge here). No fit tests: the layout
// builder decides whether a thumbnail gets a label at all.
namespace OverlayGeometry {

// Centred on the thumbnail, at most 240 wide and 4 inside each side, hanging below its bottom edge (or lying
// over it, by the metrics' overlap).
QRectF panelFrame(const QRectF &thumbnail, const OverlayLayoutMetrics &metrics);
QRectF textFrame(const QRectF &panel, const OverlayLayoutMetrics &metrics);
QRectF editToggleFrame(const QRectF &panel);
QRectF colorTrayFrame(const QRectF &panel);

} // namespace OverlayGeometry
} // namespace QuilletKit
