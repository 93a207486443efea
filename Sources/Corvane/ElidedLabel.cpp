/*
 * Keeps the whole text apart from the text on screen, and recomputes the shortened text whenever
 * the text, the size or the font changes.
 */
#include "Corvane/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QtMath>

namespace Corvane {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    // QLabel's text starts null, so the constructor's call always runs, even when it is given the
    // same empty text m_fullText already holds.
    if (m_fullText == text && !QLabel::text().isNull()) {
        return;
    }
    m_fullText = text;
    setToolTip(text);
    // The size hint depends on the whole text, so the layout must ask again.
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    // Whole pixels, rounded up: a width rounded down would cut the last glyph.
    const QMargins margins = contentsMargins();
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(m_fullText)) + margins.left() + margins.right(),
            QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A zero minimum width lets layouts shrink the label as far as they like; elide() then
    // shortens what is shown.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Another font is another width.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide()
{
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, contentsRect().width()));
}

} // namespace Corvane
