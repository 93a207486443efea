/*
 * Paints a checkable button as a rounded track with a white knob, with the label, when shown, to
 * its left. The size hint and the painting share one layout: the label, an 8-point gap, then the
 * 26 by 15 track at the right edge, centred vertically.
 */
#include "QuilletKit/MenuBar/Inspectors/SwitchToggle.h"

#include <QPainter>

#include <algorithm>

namespace QuilletKit {

namespace {

constexpr QSizeF trackSize(26, 15);
constexpr int labelSpacing = 8;

} // namespace

SwitchToggle::SwitchToggle(const QString &label, bool labelVisible, QWidget *parent)
    : QAbstractButton(parent)
    , m_labelVisible(labelVisible)
{
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // With a label, the switch widens across its row so the text has room; without one, it keeps
    // the track's size.
    setSizePolicy(labelVisible ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SwitchToggle::~SwitchToggle() = default;

void SwitchToggle::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

QSize SwitchToggle::sizeHint() const
{
    const QSize track = trackSize.toSize();
    if (!m_labelVisible) {
        return track;
    }
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    return QSize(text.width() + labelSpacing + track.width(), std::max(text.height(), track.height()));
}

QRectF SwitchToggle::trackRect() const
{
    // The switch sits at the trailing edge, after the label.
    return QRectF(QPointF(width() - trackSize.width(), (height() - trackSize.height()) / 2), trackSize);
}

void SwitchToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_labelVisible) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(0, 0, width() - trackSize.width() - labelSpacing, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
    const QRectF track = trackRect();
    // On uses the tint, or the palette highlight when no valid tint was set; off uses the
    // palette's mid colour.
    QColor fill = isChecked() ? (m_tint.isValid() ? m_tint : palette().color(QPalette::Highlight))
                              : palette().color(QPalette::Mid);
    if (!isEnabled()) {
        // A disabled switch fades only its track, to 40% opacity; the knob stays white.
        fill.setAlphaF(0.4f);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // A 15-point track gives a 12-point knob, inset 1.5 points on each side; when on, it sits 1.5
    // points from the right end.
    const qreal knob = track.height() - 3;
    const qreal x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

} // namespace QuilletKit
