/*
 * Shared look of the popover's pages: fonts built from the application font, colours taken from
 * the application palette or fixed, and labels that get their colour through their own palette.
 */
#include "QuilletKit/MenuBar/MenuBarStyle.h"

#include <QApplication>

namespace QuilletKit::MenuBarStyle {

QFont font(int pixelSize, QFont::Weight weight, bool italic)
{
    // Starting from the application font keeps the system's family, and the pixel size then
    // replaces its size.
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

QColor primary()
{
    return QApplication::palette().color(QPalette::WindowText);
}

QColor secondary()
{
    QColor color = primary();
    // This is primary at 55% opacity, so it follows the palette's text colour.
    color.setAlphaF(0.55f);
    return color;
}

QColor green()
{
    return QColor(0x28, 0xa7, 0x45);
}

QColor orange()
{
    return QColor(0xf0, 0x8c, 0x00);
}

QColor red()
{
    return QColor(0xe0, 0x3b, 0x30);
}

QColor blue()
{
    return QColor(0x1f, 0x6f, 0xeb);
}

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text makes a name holding < or & show as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setLabelColor(label, color);
    return label;
}

void setLabelColor(QLabel *label, const QColor &color)
{
    // The label's own copy of its palette is changed, so no other widget's colour moves with it.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace QuilletKit::MenuBarStyle
