/*
 * Paints the drop target: a faint white fill clipped to an 8-point rounded square, a brighter
 * 1-point outline inside its edge, and a centred "+". The widget passes every mouse event through
 * to what lies below it.
 */
#include "QuilletKit/Overlay/Presentation/NativeDropTargetView.h"

#include <QPainter>
#include <QPainterPath>

namespace QuilletKit {

namespace {

// Plain white with the given opacity, from 0 to 1, as alpha.
QColor white(float opacity)
{
    QColor color = Qt::white;
    color.setAlphaF(opacity);
    return color;
}

} // namespace

NativeDropTargetView::NativeDropTargetView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("overlay-native-drop-target"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

NativeDropTargetView::~NativeDropTargetView() = default;

void NativeDropTargetView::paintEvent(QPaintEvent *)
{
    constexpr qreal cornerRadius = 8;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // Clipping to the rounded square keeps the outline and the glyph out of the transparent
    // corners.
    painter.setClipPath(square);
    painter.fillPath(square, white(0.12f));
    // A 1-point outline inside the edge.
    painter.setPen(QPen(white(0.8f), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half point as the inset, so the outline follows the fill's
    // curve.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);

    QFont plusFont = font();
    // A fixed pixel size makes the glyph ignore the point size of the inherited font.
    plusFont.setPixelSize(32);
    plusFont.setWeight(QFont::Light);
    painter.setFont(plusFont);
    painter.setPen(white(0.75f));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("+"));
}

} // namespace QuilletKit
