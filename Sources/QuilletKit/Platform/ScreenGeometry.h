#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

// Rectangle questions as the design's screen coordinates ask them (origin bottom-left, y up). QRectF's own
// top()/bottom() names assume y down and its contains() counts the far edges as inside; these helpers give the
// minimum and maximum edges of the standardised rectangle and the half-open containment the design relies on.
namespace QuilletKit::ScreenGeometry {

inline qreal minX(const QRectF &rect)
{
    return std::min(rect.x(), rect.x() + rect.width());
}

inline qreal maxX(const QRectF &rect)
{
    return std::max(rect.x(), rect.x() + rect.width());
}

inline qreal minY(const QRectF &rect)
{
    return std::min(rect.y(), rect.y() + rect.height());
}

inline qreal maxY(const QRectF &rect)
{
    return std::max(rect.y(), rect.y() + rect.height());
}

inline qreal midX(const QRectF &rect)
{
    return (minX(rect) + maxX(rect)) / 2;
}

inline qreal midY(const QRectF &rect)
{
    return (minY(rect) + maxY(rect)) / 2;
}

// A point on a minimum edge is inside, one on a maximum edge is not; an empty rectangle contains nothing.
inline bool containsPoint(const QRectF &rect, const QPointF &point)
{
    return point.x() >= minX(rect) && point.x() < maxX(rect) && point.y() >= minY(rect) && point.y() < maxY(rect);
}

// Whether `inner` lies entirely inside `outer`, edges included.
inline bool containsRect(const QRectF &outer, const QRectF &inner)
{
    return minX(inner) >= minX(outer) && maxX(inner) <= maxX(outer) && minY(inner) >= minY(outer) &&
           maxY(inner) <= maxY(outer);
}

// The value rounded to the nearest integer (halves away from zero) when that integer is exactly a signed 64-bit
// integer; none for infinities, not-a-number values and magnitudes of 2^63 and above. Check before any narrowing.
inline std::optional<qint64> roundedToInt64(double value)
{
    const double rounded = std::round(value);
    // 2^63 is exact in a double; every double below it and at or above -2^63 converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (!(rounded >= -limit && rounded < limit)) {
        return std::nullopt;
    }
    return static_cast<qint64>(rounded);
}

// The value rounded half away from zero and printed as a whole number, without a narrowing that could overflow.
QString roundedText(double value);

// The rectangle as the platform describes one in diagnostics: "{{x, y}, {width, height}}", each number in its
// shortest exact form.
QString rectDescription(const QRectF &rect);

} // namespace QuilletKit::ScreenGeometry
