/*
 * Flips rectangles and points from y-down to y-up by subtracting from the first screen frame's
 * maximum y. That value is taken once at construction, and with no frames every normalize answers
 * none.
 */
#include "QuilletKit/MissionControl/AccessibilityFrameNormalizer.h"

#include "QuilletKit/Platform/ScreenGeometry.h"

namespace QuilletKit {

AccessibilityFrameNormalizer::AccessibilityFrameNormalizer(const QList<QRectF> &screenFrames)
{
    if (!screenFrames.isEmpty()) {
        m_primaryTop = ScreenGeometry::maxY(screenFrames.first());
    }
}

std::optional<QRectF> AccessibilityFrameNormalizer::normalize(const QRectF &frame) const
{
    if (!m_primaryTop) {
        return std::nullopt;
    }
    return QRectF(frame.x(), *m_primaryTop - ScreenGeometry::maxY(frame), frame.width(), frame.height());
}

std::optional<QPointF> AccessibilityFrameNormalizer::normalize(const QPointF &point) const
{
    if (!m_primaryTop) {
        return std::nullopt;
    }
    // Example: with a top of 900, a point at y 100 maps to y 800.
    return QPointF(point.x(), *m_primaryTop - point.y());
}

} // namespace QuilletKit
