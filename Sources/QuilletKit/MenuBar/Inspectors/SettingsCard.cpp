/*
 * Paints settings cards as rounded rectangles and lets a whole card act as a button. SettingsCard
 * owns a horizontal row layout and repaints when its tint changes. SettingsCardButton holds one
 * card that fills its own layout. It makes that card and every added piece ignore the mouse, so
 * clicks land on the button, and it takes its size hints from that layout.
 */
#include "QuilletKit/MenuBar/Inspectors/SettingsCard.h"

#include "Corvane/PlatformStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace QuilletKit {

namespace {

constexpr qreal cornerRadius = 8;

} // namespace

SettingsCard::SettingsCard(int verticalMargin, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(10, verticalMargin, 10, verticalMargin);
}

SettingsCard::~SettingsCard() = default;

QHBoxLayout *SettingsCard::rowLayout() const
{
    // The cast holds because the constructor installs a QHBoxLayout as the layout and nothing here
    // replaces it.
    return static_cast<QHBoxLayout *>(layout());
}

void SettingsCard::setTint(const std::optional<QColor> &tint)
{
    // Setting the same tint again, or no tint twice, skips the repaint.
    if (m_tint == tint) {
        return;
    }
    m_tint = tint;
    update();
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    QColor fill = Corvane::PlatformStyle::controlBackground(palette());
    // A tint replaces the control background with the tint at 8% opacity, and the border uses it
    // at 25%.
    if (m_tint) {
        fill = *m_tint;
        fill.setAlphaF(0.08f);
    }
    painter.fillPath(card, fill);
    if (m_tint) {
        QColor border = *m_tint;
        border.setAlphaF(0.25f);
        QPainterPath inner;
        // The border path is inset by half a point, with its radius reduced by the same amount, so
        // the 1-point stroke lies wholly inside the fill's edge.
        inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
        painter.setPen(QPen(border, 1));
        painter.drawPath(inner);
    }
}

SettingsCardButton::SettingsCardButton(const QString &accessibleText, QWidget *parent)
    : QAbstractButton(parent)
    , m_card(new SettingsCard(5, this))
{
    setText(accessibleText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    // With the card and its content ignoring the mouse, presses reach the button beneath them
    // wherever they land.
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents);
}

SettingsCardButton::~SettingsCardButton() = default;

void SettingsCardButton::addContent(QWidget *piece, int stretch)
{
    piece->setParent(m_card);
    piece->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_card->rowLayout()->addWidget(piece, stretch, Qt::AlignVCenter);
}

void SettingsCardButton::addStretch()
{
    m_card->rowLayout()->addStretch(1);
}

QSize SettingsCardButton::sizeHint() const
{
    // The hints come from the layout that holds the card, so the button grows with the content
    // added to it.
    return layout()->sizeHint();
}

QSize SettingsCardButton::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void SettingsCardButton::paintEvent(QPaintEvent *)
{
    // The card paints itself; a plain button adds nothing.
}

} // namespace QuilletKit
