/*
 * Builds the settings page's labels. Each starts as a plain-text label, so a name or message never
 * reads as markup. The title and caption helpers then restyle that same label's font, wrapping and
 * colour.
 */
#include "QuilletKit/MenuBar/Inspectors/SettingsText.h"

#include "Corvane/PlatformStyle.h"

#include <QLabel>

namespace QuilletKit::SettingsText {

using namespace Corvane;

QLabel *plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    QLabel *label = plain(text, parent);
    QFont font = PlatformStyle::subheadline();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    QLabel *label = plain(text, parent);
    label->setWordWrap(true);
    label->setFont(PlatformStyle::caption());
    // The colour comes from the parent's palette, so a caption needs a non-null parent.
    PlatformStyle::setForeground(*label, PlatformStyle::secondary(parent->palette()));
    return label;
}

} // namespace QuilletKit::SettingsText
