#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace QuilletKit::MenuBarStyle {

// The popover's fonts: the system font at a fixed size in points (pixels here).
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false);

QColor primary();
QColor secondary();
QColor green();
QColor orange();
QColor red();
QColor blue();

// A one-line label that shows its text as typed, never as markup.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
void setLabelColor(QLabel *label, const QColor &color);

} // namespace QuilletKit::MenuBarStyle
