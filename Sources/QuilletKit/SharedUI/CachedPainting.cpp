/*
 * Paints shared drawing once into a pixmap per key and pixel ratio, keeps it in QPixmapCache, and
 * copies it to the painter on every later call. keyText builds exact key fragments by reusing a
 * colour's or rectangle's raw bytes as UTF-16 code units.
 */
#include "QuilletKit/SharedUI/CachedPainting.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QRectF>

#include <array>

namespace QuilletKit::CachedPainting {

void draw(QPainter &painter, const QString &key, const QSize &size, const std::function<void(QPainter &)> &paint)
{
    // An empty size draws nothing and never calls paint.
    if (size.isEmpty()) {
        return;
    }
    // A painter without a device falls back to ratio 1. The ratio goes into the key, so 1× and 2×
    // screens each get their own pixmap.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QString ratioKey = key + QLatin1Char('@') + QString::number(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(ratioKey, &pixmap)) {
        // Example: a 20×10 size at ratio 2 gives a 40×20 pixmap. Setting its ratio lets paint keep
        // drawing in 20×10 logical coordinates.
        pixmap = QPixmap((QSizeF(size) * ratio).toSize());
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter pixmapPainter(&pixmap);
        paint(pixmapPainter);
        // Painting is ended before the pixmap is stored and drawn, so the cached copy is complete.
        pixmapPainter.end();
        QPixmapCache::insert(ratioKey, pixmap);
    }
    painter.drawPixmap(QPointF(0, 0), pixmap);
}

namespace {

// Keys are only ever compared: the value's own bits are the cheapest exact text for it.
template<typename Value>
QString rawText(const Value &value)
{
    // The value must fill whole QChars: a quint64 gives 4 of them, and four doubles give 16.
    static_assert(sizeof(Value) % sizeof(QChar) == 0);
    return QString(reinterpret_cast<const QChar *>(&value), qsizetype(sizeof(Value) / sizeof(QChar)));
}

} // namespace

QString keyText(const QColor &color)
{
    // rgba64 keeps 16 bits per channel, so colours that differ only below 8-bit precision still
    // get different keys.
    return rawText(quint64(color.rgba64()));
}

QString keyText(const QRectF &rect)
{
    const std::array<double, 4> edges{rect.x(), rect.y(), rect.width(), rect.height()};
    return rawText(edges);
}

} // namespace QuilletKit::CachedPainting
