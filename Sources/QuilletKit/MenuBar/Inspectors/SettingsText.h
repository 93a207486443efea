#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace QuilletKit {

// The texts of the settings page, all plain text: a name or a message never reads as markup.
namespace SettingsText {

QLabel *plain(const QString &text, QWidget *parent);
// A section's title: the subheadline font, semibold.
QLabel *sectionTitle(const QString &text, QWidget *parent);
// A wrapping note in the caption font and the secondary colour.
QLabel *caption(const QString &text, QWidget *parent);

} // namespace SettingsText
} // namespace QuilletKit
