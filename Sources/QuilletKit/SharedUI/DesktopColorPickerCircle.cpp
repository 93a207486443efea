/*
 * Paints a fixed-size circle filled with the set colour and edged by a half-opaque rim in the
 * palette's window-text colour. setColor repaints and signals only when the colour actually
 * changes.
 */
#include "QuilletKit/SharedUI/DesktopColorPickerCircle.h"

#include <QPainter>

#include <algorithm>

namespace QuilletKit {

DesktopColorPickerCircle::DesktopColorPickerCircle(const QColor &color, int diameter, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_diameter(std::max(diameter, 0))
{
    setFixedSize(m_diameter, m_diameter);
    // Lets the parent show through the corners outside the circle.
    setAttribute(Qt::WA_TranslucentBackground);
}

DesktopColorPickerCircle::~DesktopColorPickerCircle() = default;

void DesktopColorPickerCircle::setColor(const QColor &color)
{
    // An equal colour causes no repaint and no signal.
    if (m_color == color) {
        return;
    }
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

QSize DesktopColorPickerCircle::sizeHint() const
{
    return QSize(m_diameter, m_diameter);
}

void DesktopColorPickerCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rim is stroked inside the edge: half a point in from the bounds.
    const QRectF circle = QRectF(0, 0, m_diameter, m_diameter).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor rim = palette().color(QPalette::WindowText);
    rim.setAlphaF(0.5);
    // The 1-point pen is centred on the inset path, so its outer edge lands on the bounds. For
    // diameter 16 the stroke covers 0 to 16 exactly.
    painter.setPen(QPen(rim, 1.0));
    painter.setBrush(m_color);
    painter.drawEllipse(circle);
}

} // namespace QuilletKit
