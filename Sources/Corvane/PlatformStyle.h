#pragma once

#include <QColor>
#include <QFont>

class QPalette;
class QWidget;

namespace Corvane {

// What the pages take from the platform's look: the system font at a size or in a named text style, the
// hierarchical foreground colours and the few named system colours.
namespace PlatformStyle {

QFont systemFont(double pointSize, QFont::Weight weight = QFont::Normal);
QFont headline();
QFont subheadline();
QFont caption();

// The primary foreground is the palette's text; the secondary one is the same ink, dimmed.
QColor primary(const QPalette &palette);
QColor secondary(const QPalette &palette);
// The background of a control's content area.
QColor controlBackground(const QPalette &palette);

QColor green();
QColor blue();
QColor orange();

// Draws `widget`'s text in `color` (its window-text and text roles).
void setForeground(QWidget &widget, const QColor &color);

} // namespace PlatformStyle
} // namespace Corvane
