#include "QuilletKit/SharedUI/DesktopEditToggleIcon.h"

#include "QuilletKit/SharedUI/CachedPainting.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace QuilletKit {

DesktopEditToggleIcon::DesktopEditToggleIcon(bool isEditing, int side, QWidget *parent)
    : QWidget(parent)
    , m_isEditing(isEditing)
    , m_side(std::max(side, 0))
{
    setFixedSize(m_side, m_side);
    setAttribute(Qt::WA_TranslucentBackground);
}

DesktopEditToggleIcon::~DesktopEditToggleIcon() = default;

void DesktopEditToggleIcon::setEditing(bool isEditing)
{
    if (m_isEditing == isEditing) {
        return;
    }
    m_isEditing = isEditing;
    update();
    Q_EMIT editingChanged();
}

QString DesktopEditToggleIcon::symbolName() const
{
    return m_isEditing ? QStringLiteral("checkmark") : QStringLiteral("pencil");
}

QSize DesktopEditToggleIcon::sizeHint() const
{
    return QSize(m_side, m_side);
}

void DesktopEditToggleIcon::paintEvent(QPaintEvent *)
{
    const QColor ink = palette().color(foregroundRole());
    // Every label of a strip shows the same symbol in one of a few colours: it is drawn once for each.
    const QString key = QStringLiteral("edit-toggle-icon:") + symbolName() + QLatin1Char(':') +
                        QString::number(m_side) + QLatin1Char(':') + CachedPainting::keyText(ink);
    QPainter painter(this);
    CachedPainting::draw(painter, key, QSize(m_side, m_side),
                         [this, &ink](QPainter &symbolPainter) { paintSymbol(symbolPainter, ink); });
}

void DesktopEditToggleIcon::paintSymbol(QPainter &painter, const QColor &ink) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a unit square so that the symbol scales with `side`.
    const qreal s = m_side;
    QPen pen(ink, std::max<qreal>(1.0, s * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    if (m_isEditing) {
        painter.setPen(pen);
        QPainterPath check;
        check.moveTo(s * 0.18, s * 0.54);
        check.lineTo(s * 0.42, s * 0.76);
        check.lineTo(s * 0.82, s * 0.26);
        painter.drawPath(check);
        return;
    }

    // A pencil from bottom-left to top-right: the body, its pointed tip and the eraser joint.
    pen.setWidthF(std::max<qreal>(1.0, s * 0.08));
    painter.setPen(pen);
    QPainterPath body;
    body.moveTo(s * 0.16, s * 0.84);
    body.lineTo(s * 0.22, s * 0.62);
    body.lineTo(s * 0.66, s * 0.18);
    body.lineTo(s * 0.82, s * 0.34);
    body.lineTo(s * 0.38, s * 0.78);
    body.closeSubpath();
    painter.drawPath(body);
    painter.drawLine(QPointF(s * 0.22, s * 0.62), QPointF(s * 0.38, s * 0.78));
    painter.drawLine(QPointF(s * 0.58, s * 0.26), QPointF(s * 0.74, s * 0.42));
}

} // namespace QuilletKit
