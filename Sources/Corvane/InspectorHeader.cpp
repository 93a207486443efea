/*
 * Builds the page header as a one-cell grid. A bold headline title is centred in the cell, and a
 * borderless Back tool button sits at its left edge on top of the title. The button's press calls
 * the stored action when one was given.
 */
#include "Corvane/InspectorHeader.h"

#include "Corvane/PlatformStyle.h"
#include "Corvane/SymbolIcon.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace Corvane {

InspectorHeader::InspectorHeader(const QString &title, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
    // Title and button share one cell, so the title is centred on the whole width, not beside the button.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(PlatformStyle::headline());
    layout->addWidget(titleLabel, 0, 0, Qt::AlignCenter);

    auto *back = new QToolButton(this);
    back->setText(tr("Back"));
    back->setIcon(
        SymbolIcon::pixmap(QStringLiteral("chevron.left"), 12, PlatformStyle::primary(palette()), devicePixelRatioF()));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setAutoRaise(true);
    back->setIconSize(QSize(12, 12));
    // The accessible name carries the page title, for example "Back from About", so each page's
    // Back button has its own name for screen readers.
    back->setAccessibleName(tr("Back from ") + title);
    // An empty std::function is accepted: the press then does nothing instead of throwing
    // bad_function_call.
    connect(back, &QToolButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack) {
            onBack();
        }
    });
    layout->addWidget(back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_backButton = back;
}

InspectorHeader::~InspectorHeader() = default;

} // namespace Corvane
