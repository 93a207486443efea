/*
 * Paints the permission window's symbol as one filled path: a shield outline or a circle, minus a
 * stroked check mark. Both shapes are built from fractions of the widget's square, so the drawing
 * scales with the size given to the constructor, which also fixes the widget to that square.
 */
#include "QuilletKit/Permissions/AccessibilityGateSymbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace QuilletKit {

namespace {

// The path starts at the top middle and runs through four cubic curves: out to the right shoulder
// at 14% of the height, down to the bottom point, up to the left shoulder and back to the top.
QPainterPath shieldOutline(const QRectF &box)
{
    const qreal left = box.left();
    const qreal right = box.right();
    const qreal top = box.top();
    const qreal width = box.width();
    const qreal height = box.height();
    const qreal middle = box.center().x();
    QPainterPath path;
    path.moveTo(middle, top);
    path.cubicTo(middle + width * 0.18, top + height * 0.1, right - width * 0.12, top + height * 0.14, right,
                 top + height * 0.14);
    path.cubicTo(right, top + height * 0.55, right - width * 0.18, top + height * 0.82, middle, box.bottom());
    path.cubicTo(left + width * 0.18, top + height * 0.82, left, top + height * 0.55, left, top + height * 0.14);
    path.cubicTo(left + width * 0.12, top + height * 0.14, middle - width * 0.18, top + height * 0.1, middle, top);
    path.closeSubpath();
    return path;
}

QPainterPath checkMark(const QRectF &box)
{
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.3, box.top() + box.height() * 0.52);
    path.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.66);
    path.lineTo(box.left() + box.width() * 0.7, box.top() + box.height() * 0.38);
    // The stroke becomes a filled outline of its own so it can be subtracted from the body; for a
    // 52-pixel symbol the box is 50 wide and the mark 5 wide.
    QPainterPathStroker stroker;
    stroker.setWidth(box.width() * 0.1);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

} // namespace

AccessibilityGateSymbol::AccessibilityGateSymbol(Shape shape, int size, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_shape(shape)
    , m_color(color)
{
    setFixedSize(size, size);
}

AccessibilityGateSymbol::~AccessibilityGateSymbol() = default;

void AccessibilityGateSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel stays free on every side so the antialiased edge falls inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath body;
    if (m_shape == Shape::shield) {
        // The shield is narrowed by 8% of the width on each side, while the check mark still uses
        // the full box.
        body = shieldOutline(box.adjusted(box.width() * 0.08, 0, -box.width() * 0.08, 0));
    } else {
        body.addEllipse(box);
    }
    // Cut out rather than painted over, so the mark shows whatever lies behind the window.
    painter.fillPath(body.subtracted(checkMark(box)), m_color);
}

} // namespace QuilletKit
