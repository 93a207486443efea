/*
 * Converts overlay frames, whose y axis grows upward from the bottom of the first screen, into Qt
 * window geometry. It also measures the first screen's top inset as the gap between its full frame
 * and its visible frame. Both frames are optional, so a default-constructed space reports an inset
 * of 0 and maps frames against a screen height of 0.
 */
#include "QuilletKit/Overlay/Presentation/OverlayScreenSpace.h"

#include "QuilletKit/Platform/ScreenFrameSource.h"
#include "QuilletKit/Platform/ScreenGeometry.h"

namespace QuilletKit {

OverlayScreenSpace::OverlayScreenSpace(const QRectF &firstScreenFrame, const QRectF &firstScreenVisibleFrame)
    : m_firstScreenFrame(firstScreenFrame)
    , m_firstScreenVisibleFrame(firstScreenVisibleFrame)
{}

OverlayScreenSpace OverlayScreenSpace::fromScreens(const ScreenFrameSource &screens)
{
    const QList<IdentifiedScreen> full = screens.identifiedScreens(true);
    const QList<IdentifiedScreen> visible = screens.identifiedScreens(false);
    // With no screens at all, the empty space described above is returned.
    if (full.isEmpty()) {
        return {};
    }
    // A first screen without a visible frame of its own has no menu bar to account for.
    return {full.first().frame, visible.isEmpty() ? full.first().frame : visible.first().frame};
}

qreal OverlayScreenSpace::visibleScreenTopInset() const
{
    if (!m_firstScreenFrame || !m_firstScreenVisibleFrame) {
        return 0;
    }
    // Example: a full frame with a maxY of 900 and a visible frame with a maxY of 875 give an
    // inset of 25.
    return ScreenGeometry::maxY(*m_firstScreenFrame) - ScreenGeometry::maxY(*m_firstScreenVisibleFrame);
}

QRectF OverlayScreenSpace::raisedByTopInset(const QRectF &rect) const
{
    return rect.translated(0, visibleScreenTopInset());
}

QRect OverlayScreenSpace::toQtWindowGeometry(const QRectF &rect) const
{
    const qreal firstScreenHeight = m_firstScreenFrame ? m_firstScreenFrame->height() : 0;
    // Flips y against the first screen's height. Example: with a height of 900, a rect at y 800
    // with height 40 has a maxY of 840, so its Qt top is 60.
    return QRect(qRound(ScreenGeometry::minX(rect)), qRound(firstScreenHeight - ScreenGeometry::maxY(rect)),
                 qRound(qAbs(rect.width())), qRound(qAbs(rect.height())));
}

} // namespace QuilletKit
