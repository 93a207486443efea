#pragma once

#include <QRect>
#include <QRectF>

#include <optional>

namespace QuilletKit {

class ScreenFrameSource;

// Where the overlay's windows go on the screens. Everything the overlay computes is in the design's screen
// coordinates (origin bottom-left of the first screen, y up); this is the one place that turns such a
// rectangle into the top-left, y-down global geometry a Qt window is placed with, and that knows how far the
// menu bar pushes the labels down. A value, read from the screen list once per presenter pass.
class OverlayScreenSpace
{
public:
    OverlayScreenSpace() = default;
    // Frames of the first screen (the one at the origin that carries the menu bar), in design coordinates.
    OverlayScreenSpace(const QRectF &firstScreenFrame, const QRectF &firstScreenVisibleFrame);

    static OverlayScreenSpace fromScreens(const ScreenFrameSource &screens);

    bool hasScreen() const { return m_firstScreenFrame.has_value(); }
    // The first screen's visible frame; none without a screen. The overlay never holds the key window while it
    // shows its message, so the main screen is the menu-bar screen then.
    std::optional<QRectF> mainScreenVisibleFrame() const { return m_firstScreenVisibleFrame; }

    // The height the menu bar takes on the first screen: the top of its frame minus the top of its visible
    // frame; 0 without a screen.
    qreal visibleScreenTopInset() const;
    // Label geometry comes from accessibility frames flipped against the top of the visible frame; raising it
    // by the menu-bar inset puts it back over the thumbnails. Unchanged without a screen.
    QRectF raisedByTopInset(const QRectF &rect) const;
    // Global window geometry: the same rectangle measured from the first screen's top-left corner, y down,
    // rounded to whole points.
    QRect toQtWindowGeometry(const QRectF &rect) const;

    friend bool operator==(const OverlayScreenSpace &, const OverlayScreenSpace &) = default;

private:
    std::optional<QRectF> m_firstScreenFrame;
    std::optional<QRectF> m_firstScreenVisibleFrame;
};

} // namespace QuilletKit
