/*
 * Paints a rounded card behind widgets laid out in one row. The background is a translucent fill
 * in the tint or the palette's primary colour, and only a tinted card gets an outline.
 */
#include "Corvane/CardRow.h"

#include "Corvane/InspectorStyle.h"
#include "Corvane/PlatformStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace Corvane {

CardRow::CardRow(const std::optional<QColor> &tint, const QList<QWidget *> &content, QWidget *parent)
    : QWidget(parent)
    , m_tint(tint)
{
    setFont(InspectorStyle::body());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(10, 7, 10, 7);
    for (QWidget *piece : content) {
        layout->addWidget(piece, 0, Qt::AlignVCenter);
    }
    // The trailing stretch keeps the pieces at the leading edge, however wide the card grows.
    layout->addStretch(1);
}

CardRow::~CardRow() = default;

void CardRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), InspectorStyle::rowRadius, InspectorStyle::rowRadius);
    // Clipping to the card keeps everything painted after it, the outline included, inside the
    // rounded corners.
    painter.setClipPath(card);

    QColor fill = m_tint.value_or(PlatformStyle::primary(palette()));
    // A tinted card fills at 10% opacity and the untinted wash at 6%, so the same colour reads
    // stronger when it is a tint.
    fill.setAlphaF(m_tint ? 0.1f : 0.06f);
    painter.fillPath(card, fill);

    if (m_tint) {
        QColor border = *m_tint;
        border.setAlphaF(0.35f);
        // Stroked half a line inside the edge, so that the border never spills out of the card.
        QPainterPath inner;
        // The radius shrinks by the same half pixel as the rectangle, so the outline's curve stays
        // parallel to the clipped edge.
        inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), InspectorStyle::rowRadius - 0.5,
                             InspectorStyle::rowRadius - 0.5);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(inner);
    }
}

} // namespace Corvane
