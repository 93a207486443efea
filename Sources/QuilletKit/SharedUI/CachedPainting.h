#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QPainter;
class QRectF;
class QSize;

namespace QuilletKit::CachedPainting {

// Drawing that many widgets share (every label's capsule of one size and colour, every toggle's pencil in one
// colour) is painted once into a pixmap and then only copied. `paint` draws in the widget's own coordinates into
// the area `size` from the widget's origin, and is called only when Qt's pixmap cache, which bounds what it
// keeps, holds nothing under `key` at the painter's pixel ratio. The key must name everything `paint` depends on.
void draw(QPainter &painter, const QString &key, const QSize &size, const std::function<void(QPainter &)> &paint);

// Parts of a key: exact, so that two colours or rectangles share a key only when they are equal.
QString keyText(const QColor &color);
QString keyText(const QRectF &rect);

} // namespace QuilletKit::CachedPainting
