/*
 * Builds the confirmation page as a white circle symbol over a bold headline and a softer
 * follow-up line, stacked in a vertical layout with 40 px margins, and paints a vertical green
 * gradient behind them on every paint.
 */
#include "QuilletKit/Permissions/AccessibilityPermissionGrantedView.h"

#include "QuilletKit/Permissions/AccessibilityGateSymbol.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace QuilletKit {

namespace {

// Makes a centred, wrapping plain-text label in white at the given pixel size and weight;
// `opacity` sets only the alpha of the text colour, so 0.9 gives white at 90 percent over the
// gradient.
QLabel *whiteLabel(const QString &text, int pixelSize, bool bold, qreal opacity, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    QColor white(Qt::white);
    white.setAlphaF(float(opacity));
    palette.setColor(QPalette::WindowText, white);
    label->setPalette(palette);
    return label;
}

} // namespace

AccessibilityPermissionGrantedView::AccessibilityPermissionGrantedView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(14);
    layout->addWidget(new AccessibilityGateSymbol(AccessibilityGateSymbol::Shape::circle, 56, Qt::white, this), 0,
                      Qt::AlignHCenter);
    layout->addWidget(whiteLabel(QStringLiteral("Access enabled"), 22, true, 1.0, this));
    layout->addWidget(whiteLabel(QStringLiteral("You're all set \u2014 open Mission Control and rename your desktops."),
                                 14, false, 0.9, this));
}

AccessibilityPermissionGrantedView::~AccessibilityPermissionGrantedView() = default;

void AccessibilityPermissionGrantedView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The gradient runs from top to bottom over the widget's current height, so it stretches with
    // the page.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgbF(0.18f, 0.62f, 0.32f));
    gradient.setColorAt(1, QColor::fromRgbF(0.12f, 0.52f, 0.26f));
    painter.fillRect(rect(), gradient);
}

} // namespace QuilletKit
