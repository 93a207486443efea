#include "Corvane/PlainButton.h"

#include <QVBoxLayout>

namespace Corvane {

namespace {

void passPressesThrough(QWidget &widget)
{
    widget.setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget *child : widget.findChildren<QWidget *>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

} // namespace

PlainButton::PlainButton(QWidget *content, QWidget *parent)
    : QAbstractButton(parent)
    , m_content(content)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    passPressesThrough(*m_content);
}

PlainButton::~PlainButton() = default;

QSize PlainButton::sizeHint() const
{
    return layout()->sizeHint();
}

void PlainButton::paintEvent(QPaintEvent *)
{
    // Plain: the content is the whole look. Disabling the button disables its content, which dims it.
}

} // namespace Corvane
