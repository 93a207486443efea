/*
 * A button that paints nothing and takes its size from its layout, or zero without one. Child
 * widgets become transparent to the mouse as they are added. Any point of its rectangle counts as
 * a hit, so a press anywhere on it, over children included, clicks the button.
 */
#include "QuilletKit/MenuBar/PlainButton.h"

#include <QChildEvent>
#include <QLayout>

namespace QuilletKit {

PlainButton::PlainButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

QSize PlainButton::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(0, 0);
}

QSize PlainButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(0, 0);
}

void PlainButton::paintEvent(QPaintEvent *) {}

void PlainButton::childEvent(QChildEvent *event)
{
    // The whole rectangle is the button: children only show.
    if (event->added() && event->child()->isWidgetType()) {
        // The click then falls through the child to this button.
        static_cast<QWidget *>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QAbstractButton::childEvent(event);
}

bool PlainButton::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}

} // namespace QuilletKit
