/*
 * Draws one desktop label. The row sizes itself to its layout's panel frame, places its editable
 * content at the presentation frame mapped through localRect, and paints a pill-shaped capsule
 * behind that content. setDesktopLayout goes through the same placement and repaint path. The
 * capsule is drawn through CachedPainting under a key made from the capsule rectangle and both
 * theme colours, so rows that match on all three use the same key.
 */
#include "QuilletKit/Overlay/Presentation/DesktopOverlayRow.h"

#include "QuilletKit/Overlay/Presentation/DesktopEditableContent.h"
#include "QuilletKit/Palette/OverlayDesktopTheme.h"
#include "QuilletKit/Platform/ScreenGeometry.h"
#include "QuilletKit/SharedUI/CachedPainting.h"

#include <QPainter>
#include <QtMath>

namespace QuilletKit {

DesktopOverlayRow::DesktopOverlayRow(const OverlayDesktopLayout &layout, OverlayCoordinator &coordinator,
                                     Concurrency::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
{
    // Only the capsule is painted, so the corners around its rounded ends stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Parented to the row, so Qt deletes it together with the row.
    m_content = new DesktopEditableContent(layout, coordinator, scheduler, this);
    // Must run after m_content exists, because placeContent dereferences it.
    placeContent();
}

DesktopOverlayRow::~DesktopOverlayRow() = default;

void DesktopOverlayRow::setDesktopLayout(const OverlayDesktopLayout &layout)
{
    // An equal layout skips resizing, reparenting work and the repaint entirely.
    if (m_layout == layout) {
        return;
    }
    m_layout = layout;
    m_content->setDesktopLayout(layout);
    placeContent();
    update();
}

QRectF DesktopOverlayRow::localRect(const QRectF &screenRect, const QRectF &panelFrame)
{
    using namespace ScreenGeometry;
    // Screen y grows upward, so the local top is measured down from the panel's top edge. Example:
    // with a panel frame of (90, 460, 220, 40), whose maxY is 500, and a screen rect of (100, 465,
    // 200, 15), whose maxY is 480, the result is (10, 20, 200, 15).
    return QRectF(minX(screenRect) - minX(panelFrame), maxY(panelFrame) - maxY(screenRect), qAbs(screenRect.width()),
                  qAbs(screenRect.height()));
}

void DesktopOverlayRow::placeContent()
{
    const QSizeF panel = m_layout.panelFrame.size();
    setFixedSize(qRound(panel.width()), qRound(panel.height()));
    m_content->setGeometry(localRect(m_layout.presentationFrame(), m_layout.panelFrame).toRect());
}

void DesktopOverlayRow::paintEvent(QPaintEvent *)
{
    const OverlayDesktopTheme theme(m_layout.desktop.colorSelection().color);
    const QRectF capsule = localRect(m_layout.presentationFrame(), m_layout.panelFrame);
    // Labels of one size and colour look alike, and an opening paints dozens of them: the capsule is drawn once.
    const QString key = QStringLiteral("overlay-capsule:") + CachedPainting::keyText(capsule) + QLatin1Char(':') +
                        CachedPainting::keyText(theme.backgroundColor) + QLatin1Char(':') +
                        CachedPainting::keyText(theme.borderColor);
    QPainter painter(this);
    // The cached image spans from the origin to the capsule's far edges, rounded up so a
    // fractional edge is not cut off. Example: a right edge at 210.5 gives a width of 211.
    CachedPainting::draw(painter, key, QSize(qCeil(capsule.right()), qCeil(capsule.bottom())),
                         [&](QPainter &capsulePainter) { paintCapsule(capsulePainter, capsule, theme); });
}

void DesktopOverlayRow::paintCapsule(QPainter &painter, const QRectF &capsule, const OverlayDesktopTheme &theme)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the shorter side turns the ends into semicircles. Example: a 200×30 capsule gets a
    // radius of 15.
    const qreal radius = std::min(capsule.width(), capsule.height()) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.backgroundColor);
    painter.drawRoundedRect(capsule, radius, radius);
    // A 1-point outline, kept inside the panel so that none of it is cut off.
    const QRectF outline = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
    // Recomputed from the inset rectangle so the outline stays concentric with the fill. Example:
    // 199×29 gives 14.5.
    const qreal outlineRadius = std::min(outline.width(), outline.height()) / 2;
    painter.setPen(QPen(theme.borderColor, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, outlineRadius, outlineRadius);
}

} // namespace QuilletKit
