#pragma once

#include <QPointF>
#include <QRectF>

namespace PlatformHost {

// Platform coordinates have their origin at the bottom-left of the first screen, y up; accessibility coordinates
// their origin at the top-left of the first screen's full frame, y down. `primaryTop` is the top edge (maximum y)
// of the first screen's full frame. The flip is its own inverse, so these convert both ways.
inline QRectF flipped(const QRectF &rect, qreal primaryTop)
{
    return QRectF(rect.x(), primaryTop - (rect.y() + rect.height()), rect.width(), rect.height());
}

inline QPointF flipped(const QPointF &point, qreal primaryTop)
{
    return QPointF(point.x(), primaryTop - point.y());
}

} // namespace PlatformHost
