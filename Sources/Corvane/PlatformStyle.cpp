/*
 * Derives fonts and colours from the platform. Fonts start from the system's general font with a
 * size and weight set, and text colours come from the given palette.
 */
#include "Corvane/PlatformStyle.h"

#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace Corvane::PlatformStyle {

QFont systemFont(double pointSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QFont headline()
{
    return systemFont(13, QFont::Bold);
}

QFont subheadline()
{
    return systemFont(11);
}

QFont caption()
{
    return systemFont(10);
}

QColor primary(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette &palette)
{
    // Secondary is the primary text colour at 55% opacity, so it follows both light and dark
    // palettes.
    QColor color = primary(palette);
    color.setAlphaF(0.55f);
    return color;
}

QColor controlBackground(const QPalette &palette)
{
    return palette.color(QPalette::Base);
}

QColor green()
{
    return QColor(0x34, 0xc7, 0x59);
}

QColor blue()
{
    return QColor(0x00, 0x7a, 0xff);
}

QColor orange()
{
    return QColor(0xff, 0x95, 0x00);
}

void setForeground(QWidget &widget, const QColor &color)
{
    // WindowText, Text and ButtonText are set together, so labels, editors and buttons inside the
    // widget all take the colour.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget.setPalette(palette);
}

} // namespace Corvane::PlatformStyle
