#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace QuilletKit {

// Flips accessibility geometry (origin top-left of the first screen, y down) into the design's screen coordinates
// (origin bottom-left, y up) against the top edge of the first screen frame it was given.
class AccessibilityFrameNormalizer
{
public:
    explicit AccessibilityFrameNormalizer(const QList<QRectF> &screenFrames);

    // The maximum y of the first frame; none when built from no frames.
    std::optional<qreal> primaryTop() const { return m_primaryTop; }

    // None without a first screen.
    std::optional<QRectF> normalize(const QRectF &frame) const;
    std::optional<QPointF> normalize(const QPointF &point) const;

private:
    std::optional<qreal> m_primaryTop;
};

} // namespace QuilletKit
