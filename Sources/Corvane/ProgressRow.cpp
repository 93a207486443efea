/*
 * Lays out a turning arc and a plain-text message side by side in one row. The row's font and
 * secondary foreground are set on the row itself; the label and the arc inherit them through the
 * palette, and the arc paints in its foreground role. The arc's timer exists only between a show
 * and a hide event.
 */
#include "Corvane/ProgressRow.h"

#include "Corvane/InspectorStyle.h"
#include "Corvane/PlatformStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimerEvent>

namespace Corvane {

namespace {

// An indeterminate circular indicator at small size: an arc that turns while the widget is shown.
class Spinner final : public QWidget
{
public:
    explicit Spinner(QWidget *parent)
        : QWidget(parent)
    {
        // The arc is inset by 1.5 on each side, so the 2-pixel pen, centred on the path, stays
        // inside this 14-pixel square.
        setFixedSize(14, 14);
    }

protected:
    // A fresh timer starts at each show, so the arc costs nothing while hidden.
    void showEvent(QShowEvent *) override { m_timer = startTimer(80); }
    void hideEvent(QHideEvent *) override
    {
        // Resetting the id to 0 marks that no timer is running.
        killTimer(m_timer);
        m_timer = 0;
    }
    void timerEvent(QTimerEvent *) override
    {
        // 30 degrees every 80 ms: 12 ticks, about 0.96 s, per full turn; the modulo keeps the
        // angle in 0…330.
        m_angle = (m_angle + 30) % 360;
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(foregroundRole()), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles in sixteenths of a degree, counter-clockwise. The negated start turns
        // the arc clockwise as the angle grows, and the 270° span leaves a 90° gap that makes the
        // turn visible.
        painter.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), -m_angle * 16, 270 * 16);
    }

private:
    int m_timer = 0;
    int m_angle = 0;
};

} // namespace

ProgressRow::ProgressRow(const QString &message, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
{
    setFont(InspectorStyle::secondary());
    PlatformStyle::setForeground(*this, PlatformStyle::secondary(palette()));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new Spinner(this), 0, Qt::AlignVCenter);
    auto *label = new QLabel(message, this);
    // The message is shown as written, never read as markup.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // The stretch keeps the arc and the message together at the leading edge.
    layout->addStretch(1);
}

ProgressRow::~ProgressRow() = default;

} // namespace Corvane
