/*
 * Turns numbers and rectangles into text: a value rounded to a whole number, or a rectangle as
 * {{x, y}, {width, height}} with each component in its shortest form.
 */
#include "QuilletKit/MissionControl/ScreenGeometry.h"

#include <QLocale>

namespace QuilletKit::ScreenGeometry {

namespace {

// Whole numbers, the common case, are written by hand: QString::number goes through the locale machinery, and a
// reading describes one rectangle per element.
void appendNumber(QString &text, qreal value)
{
    const std::optional<qint64> whole = roundedToInt64(value);
    // A value that is not whole, or that has no 64-bit rounding, takes the shortest text that
    // reads back as the same double; 0.5 gives "0.5".
    if (!whole || double(*whole) != value) {
        text += QString::number(value, 'g', QLocale::FloatingPointShortest);
        return;
    }
    char16_t buffer[24];
    int position = 24;
    // Negating in unsigned arithmetic keeps the most negative 64-bit value from overflowing.
    quint64 magnitude = *whole < 0 ? 0 - quint64(*whole) : quint64(*whole);
    // Digits are written from the end of the buffer backwards, and 24 places fit any 64-bit value
    // with its sign; for -42, position ends at 21 over '-', '4', '2'.
    do {
        buffer[--position] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (*whole < 0) {
        buffer[--position] = u'-';
    }
    text.append(reinterpret_cast<const QChar *>(buffer + position), 24 - position);
}

} // namespace

QString roundedText(double value)
{
    if (const std::optional<qint64> rounded = roundedToInt64(value)) {
        return QString::number(*rounded);
    }
    // Outside the 64-bit range, the rounded double is written in fixed notation with no decimals.
    return QString::number(std::round(value), 'f', 0);
}

QString rectDescription(const QRectF &rect)
{
    QString text;
    text.reserve(48);
    text += QStringView(u"{{");
    appendNumber(text, rect.x());
    text += QStringView(u", ");
    appendNumber(text, rect.y());
    text += QStringView(u"}, {");
    appendNumber(text, rect.width());
    text += QStringView(u", ");
    appendNumber(text, rect.height());
    text += QStringView(u"}}");
    return text;
}

} // namespace QuilletKit::ScreenGeometry
