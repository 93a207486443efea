#include "QuilletKit/Platform/ScreenGeometry.h"

#include <QLocale>

#include <algorithm>

namespace QuilletKit::ScreenGeometry {

namespace {

// Whole numbers, the common case, are written by hand into a buffer on the stack: QString::number goes through the
// locale machinery, and a reading describes one rectangle per element. Answers false, writing nothing, for any
// other number.
bool writeWholeNumber(qreal value, char16_t *&cursor)
{
    const std::optional<qint64> whole = roundedToInt64(value);
    if (!whole || double(*whole) != value) {
        return false;
    }
    char16_t digits[24];
    int position = 24;
    quint64 magnitude = *whole < 0 ? 0 - quint64(*whole) : quint64(*whole);
    do {
        digits[--position] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (*whole < 0) {
        digits[--position] = u'-';
    }
    cursor = std::copy(digits + position, digits + 24, cursor);
    return true;
}

void appendNumber(QString &text, qreal value)
{
    char16_t buffer[24];
    char16_t *end = buffer;
    if (writeWholeNumber(value, end)) {
        text.append(reinterpret_cast<const QChar *>(buffer), end - buffer);
    } else {
        text += QString::number(value, 'g', QLocale::FloatingPointShortest);
    }
}

constexpr QStringView separators[] = {u"{{", u", ", u"}, {", u", ", u"}}"};

} // namespace

QString roundedText(double value)
{
    if (const std::optional<qint64> rounded = roundedToInt64(value)) {
        return QString::number(*rounded);
    }
    return QString::number(std::round(value), 'f', 0);
}

QString rectDescription(const QRectF &rect)
{
    const qreal numbers[] = {rect.x(), rect.y(), rect.width(), rect.height()};
    // Four whole numbers of at most 20 characters each and the separators fit.
    char16_t buffer[4 * 24 + 16];
    char16_t *cursor = buffer;
    for (int i = 0; i < 4; ++i) {
        cursor = std::copy(separators[i].utf16(), separators[i].utf16() + separators[i].size(), cursor);
        if (!writeWholeNumber(numbers[i], cursor)) {
            // A fraction: the general path, rare enough to build the text piece by piece.
            QString text;
            for (int j = 0; j < 4; ++j) {
                text += separators[j];
                appendNumber(text, numbers[j]);
            }
            text += separators[4];
            return text;
        }
    }
    cursor = std::copy(separators[4].utf16(), separators[4].utf16() + separators[4].size(), cursor);
    return QString(reinterpret_cast<const QChar *>(buffer), cursor - buffer);
}

} // namespace QuilletKit::ScreenGeometry
