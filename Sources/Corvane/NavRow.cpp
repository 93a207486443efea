/*
 * Builds a navigation row as a chrome-less button that lays out its children in one horizontal
 * line: icon, semibold title, optional trailing widget, a stretch, then the chevron. Every child
 * ignores the mouse, so presses reach the button and fire the stored action.
 */
#include "Corvane/NavRow.h"

#include "Corvane/PlatformStyle.h"
#include "Corvane/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>

namespace Corvane {

NavRow::NavRow(const QString &icon, const QString &title, std::function<void()> action, QWidget *trailing,
               QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setText(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    QFont semibold = titleLabel->font();
    semibold.setWeight(QFont::DemiBold);
    titleLabel->setFont(semibold);
    auto *chevron = new SymbolIcon(QStringLiteral("chevron.right"), 12, this);
    chevron->setColor(PlatformStyle::secondary(palette()));

    // Each piece ends up as a child of the row, the trailing widget too once the layout adopts it,
    // so the row owns and deletes them all.
    QList<QWidget *> pieces{new SymbolIcon(icon, 14, this), titleLabel};
    if (trailing) {
        pieces.append(trailing);
    }
    for (QWidget *piece : pieces) {
        layout->addWidget(piece, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    layout->addWidget(chevron, 0, Qt::AlignVCenter);
    pieces.append(chevron);
    // Presses anywhere in the row, the gap between title and chevron included, belong to the button.
    for (QWidget *piece : pieces) {
        piece->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

NavRow::~NavRow() = default;

// The hint comes from the layout, since the button draws nothing of its own.
QSize NavRow::sizeHint() const
{
    return layout()->sizeHint();
}

void NavRow::paintEvent(QPaintEvent *)
{
    // Plain: the row has no chrome of its own.
}

} // namespace Corvane
