/*
 * Replaces a host's rebuildable body. Deferred deletion keeps the old widget alive until control
 * returns to the event loop.
 */
#include "Corvane/PageBody.h"

#include <QVBoxLayout>
#include <QWidget>

namespace Corvane {

QVBoxLayout *replaceBody(QWidget &host, QPointer<QWidget> &body, int spacing)
{
    if (body) {
        body->hide();
        body->deleteLater();
    }
    body = new QWidget(&host);
    host.layout()->addWidget(body);
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    return stack;
}

} // namespace Corvane
