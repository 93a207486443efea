/*
 * Draws a small named symbol as vector shapes. The paint event scales the painter by the side, so
 * each drawing helper works in a unit square and the same shape fits any size. The name is matched
 * against fixed strings, and an empty or unknown name paints nothing. setSymbol repaints only when
 * the name or colour changes, and the widget lets every click through to what lies under it.
 */
#include "QuilletKit/MenuBar/MenuBarSymbol.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace QuilletKit {

namespace {

// In a unit square, scaled to the widget.
QPainterPath shield()
{
    QPainterPath path;
    path.moveTo(0.5, 0.04);
    path.cubicTo(0.66, 0.14, 0.8, 0.17, 0.92, 0.17);
    path.cubicTo(0.92, 0.62, 0.76, 0.84, 0.5, 0.97);
    path.cubicTo(0.24, 0.84, 0.08, 0.62, 0.08, 0.17);
    path.cubicTo(0.2, 0.17, 0.34, 0.14, 0.5, 0.04);
    path.closeSubpath();
    return path;
}

void drawShield(QPainter &painter, const QColor &color, bool checked)
{
    painter.fillPath(shield(), color);
    // Widths are in unit-square terms: 0.09 at a side of 20 gives a stroke of 1.8 pixels.
    painter.setPen(QPen(Qt::white, 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Checked draws a tick; otherwise an upright bar and a dot below it are drawn.
    if (checked) {
        QPainterPath check;
        check.moveTo(0.32, 0.5);
        check.lineTo(0.45, 0.63);
        check.lineTo(0.69, 0.36);
        painter.strokePath(check, painter.pen());
        return;
    }
    painter.drawLine(QPointF(0.5, 0.3), QPointF(0.5, 0.58));
    // With the round cap, the point shows as a dot as wide as the pen.
    painter.drawPoint(QPointF(0.5, 0.73));
}

void drawTrash(QPainter &painter, const QColor &color)
{
    // These are filled shapes with no outline: body, lid and handle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(0.2, 0.3, 0.6, 0.64), 0.08, 0.08);
    painter.drawRoundedRect(QRectF(0.1, 0.16, 0.8, 0.1), 0.04, 0.04);
    painter.drawRect(QRectF(0.38, 0.06, 0.24, 0.1));
}

void drawGear(QPainter &painter, const QColor &color)
{
    painter.setPen(QPen(color, 0.1, Qt::SolidLine, Qt::RoundCap));
    const QPointF centre(0.5, 0.5);
    // There are eight teeth 45° apart (π/4 each), each a stroke from radius 0.3 to 0.44. Tooth 2,
    // at π/2, points along +y, which is downward on screen.
    for (int tooth = 0; tooth < 8; ++tooth) {
        const double angle = tooth * M_PI / 4;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * 0.3, centre + direction * 0.44);
    }
    // Both rings are drawn as outlines only, leaving the centre open.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 0.27, 0.27);
    painter.drawEllipse(centre, 0.1, 0.1);
}

void drawChevron(QPainter &painter, const QColor &color)
{
    // A pen of 0.16 at the side of 11 used by the rows is about 1.8 pixels.
    painter.setPen(QPen(color, 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath chevron;
    chevron.moveTo(0.35, 0.15);
    chevron.lineTo(0.68, 0.5);
    chevron.lineTo(0.35, 0.85);
    painter.strokePath(chevron, painter.pen());
}

} // namespace

MenuBarSymbol::MenuBarSymbol(const QString &symbolName, int side, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_symbolName(symbolName)
    , m_side(side)
    , m_color(color)
{
    setFixedSize(side, side);
    // Clicks pass through to the button or row that holds the symbol.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

MenuBarSymbol::~MenuBarSymbol() = default;

void MenuBarSymbol::setSymbol(const QString &symbolName, const QColor &color)
{
    // Nothing is repainted when the name and colour are unchanged.
    if (m_symbolName == symbolName && m_color == color) {
        return;
    }
    m_symbolName = symbolName;
    m_color = color;
    update();
}

QSize MenuBarSymbol::sizeHint() const
{
    return QSize(m_side, m_side);
}

void MenuBarSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on, 1.0 is one full side, so the helpers' unit square fills the widget.
    painter.scale(m_side, m_side);
    if (m_symbolName == QLatin1String("checkmark.shield.fill")) {
        drawShield(painter, m_color, true);
    } else if (m_symbolName == QLatin1String("exclamationmark.shield.fill")) {
        drawShield(painter, m_color, false);
    } else if (m_symbolName == QLatin1String("trash.fill")) {
        drawTrash(painter, m_color);
    } else if (m_symbolName == QLatin1String("gearshape")) {
        drawGear(painter, m_color);
    } else if (m_symbolName == QLatin1String("chevron.right")) {
        drawChevron(painter, m_color);
    }
}

} // namespace QuilletKit
