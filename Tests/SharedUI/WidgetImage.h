#pragma once

#include <QImage>
#include <QWidget>

// What a widget paints, on a transparent background (no window fill), at one device pixel per point.
inline QImage renderedImage(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
